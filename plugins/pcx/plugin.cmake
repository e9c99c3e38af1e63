include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(pcx ifpcx.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/PcxPlugin.cpp)
