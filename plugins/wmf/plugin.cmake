include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(WMF REQUIRED IMPORTED_TARGET libwmf)
lumicade_format_plugin(wmf ifWMF.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/WmfPlugin.cpp
  LIBS PkgConfig::WMF PkgConfig::PNG)
