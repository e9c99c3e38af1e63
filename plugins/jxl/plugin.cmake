include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(JXL REQUIRED IMPORTED_TARGET libjxl libjxl_threads)
lumicade_format_plugin(jxl ifjxl.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/JxlPlugin.cpp
  LIBS PkgConfig::JXL)
