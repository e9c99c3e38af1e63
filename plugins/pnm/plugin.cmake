include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(pnm ifpnm.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/PnmPlugin.cpp)
