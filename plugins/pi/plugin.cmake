include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
# One file serves both spellings: plug-in files are found without regard to case.
lumicade_format_plugin(pi IFPI.SPI SOURCES ${CMAKE_CURRENT_LIST_DIR}/PiPlugin.cpp)
