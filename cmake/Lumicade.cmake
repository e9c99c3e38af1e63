# Helpers shared by the folder CMakeLists files.

# lumicade_sources(<var> <dir>): the .cpp files of a folder, picked up as they are added.
function(lumicade_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# lumicade_test(<name> <dir> <libs...>): one GoogleTest executable per test folder.
function(lumicade_test name dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMICADE_PROGRAM_DIR="${LUMICADE_PROGRAM_DIR}/"
    LUMICADE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 600)
endfunction()

# lumicade_plugin(<target> <file name> <sources...>): an import plug-in, built as a shared object
# into the program folder under the file name the plug-in table expects (for example "ifTGA.spi").
function(lumicade_plugin target filename)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/plugins)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${filename}
    LIBRARY_OUTPUT_DIRECTORY ${LUMICADE_PROGRAM_DIR}
    CXX_VISIBILITY_PRESET hidden)
  set_property(GLOBAL APPEND PROPERTY LUMICADE_PLUGIN_TARGETS ${target})
endfunction()
