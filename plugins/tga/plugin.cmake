# "ifTGA.spi": TGA files, uncompressed and run-length encoded.
include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(tga ifTGA.spi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TgaPlugin.cpp ${CMAKE_CURRENT_LIST_DIR}/TgaDecoder.cpp
  FUZZ ${CMAKE_CURRENT_LIST_DIR}/fuzz/TgaFuzz.cpp)
