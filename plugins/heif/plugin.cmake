include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
lumicade_format_plugin(heif ifheif.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeifPlugin.cpp
  LIBS PkgConfig::HEIF)
