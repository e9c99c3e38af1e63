include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
lumicade_format_plugin(psd ifpsd.spi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsdPlugin.cpp ${CMAKE_CURRENT_LIST_DIR}/PsdColours.cpp)
