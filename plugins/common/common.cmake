# Support code every import plug-in links: the exported entry points over a plug-in's decoder,
# memory handles, bounded readers, the bitmap being built, the image library's colour profiles and
# the platform's count of usable cores.
# Each plugin.cmake includes this file.
include_guard(GLOBAL)


set(LUMICADE_PLUGIN_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PluginExports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Picture.cpp
  ${PROJECT_SOURCE_DIR}/imglib/ColourProfile.cpp
  ${PROJECT_SOURCE_DIR}/imglib/ColourProfileShaper.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/Cores.cpp ${PROJECT_SOURCE_DIR}/src/platform/Cgroup.cpp)
add_library(lumicade_plugin_common OBJECT ${LUMICADE_PLUGIN_COMMON_SOURCES})
target_include_directories(lumicade_plugin_common PUBLIC ${PROJECT_SOURCE_DIR}/plugins
  ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lumicade_plugin_common PUBLIC PkgConfig::LCMS)
set_target_properties(lumicade_plugin_common PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)

# lumicade_format_plugin(<format> <file name> SOURCES <files...> [LIBS <libraries...>]
#                        [FUZZ <driver>]):
# target plugin_<format> on the common code, and with LUMICADE_FUZZ under clang a fuzz target
# fuzz_plugin_<format> from the driver (tests/fuzz/plugins_<format>.cpp unless FUZZ names one)
# that links the same decoder directly.
function(lumicade_format_plugin format filename)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FUZZ" "SOURCES;LIBS")
  lumicade_plugin(plugin_${format} ${filename} ${arg_SOURCES})
  target_link_libraries(plugin_${format} PRIVATE lumicade_plugin_common ${arg_LIBS})
  set(driver ${PROJECT_SOURCE_DIR}/tests/fuzz/plugins_${format}.cpp)
  if(arg_FUZZ)
    set(driver ${arg_FUZZ})
  endif()
  if(LUMICADE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND EXISTS ${driver})
    add_executable(fuzz_plugin_${format} ${driver} ${arg_SOURCES} ${LUMICADE_PLUGIN_COMMON_SOURCES})
    target_include_directories(fuzz_plugin_${format} PRIVATE ${PROJECT_SOURCE_DIR}/plugins
      ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(fuzz_plugin_${format} PRIVATE ${arg_LIBS} PkgConfig::LCMS)
    target_compile_options(fuzz_plugin_${format} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_plugin_${format} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_plugin_${format} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
