include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)
lumicade_format_plugin(webp ifwebp.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebpPlugin.cpp
  LIBS PkgConfig::WEBPDEMUX)
