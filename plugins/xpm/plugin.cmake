include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(xpm ifxpm.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/XpmPlugin.cpp)
