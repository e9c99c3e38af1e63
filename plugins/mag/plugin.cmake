include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
# One file serves both spellings: plug-in files are found without regard to case.
lumicade_format_plugin(mag IFMAG.SPI SOURCES ${CMAKE_CURRENT_LIST_DIR}/MagPlugin.cpp)
