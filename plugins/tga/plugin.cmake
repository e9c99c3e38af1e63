# "ifTGA.spi": TGA files, uncompressed and run-length encoded.
lumicade_plugin(plugin_tga ifTGA.spi tga/TgaPlugin.cpp tga/TgaDecoder.cpp)

# libFuzzer target over the plug-in's entry points (memory input); clang only.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_tga tga/fuzz/TgaFuzz.cpp tga/TgaPlugin.cpp tga/TgaDecoder.cpp)
  target_include_directories(fuzz_tga PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(fuzz_tga PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_tga PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(fuzz_tga PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
