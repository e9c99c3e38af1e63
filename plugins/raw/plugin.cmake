include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
# The reentrant build of LibRaw: the plug-in may run on several threads at once.
pkg_check_modules(RAW REQUIRED IMPORTED_TARGET libraw_r)
lumicade_format_plugin(raw ifraw.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/RawPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegPreview.cpp LIBS PkgConfig::RAW PkgConfig::JPEG)
