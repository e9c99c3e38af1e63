include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(AVIF REQUIRED IMPORTED_TARGET libavif)
lumicade_format_plugin(heif ifheif.spi SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeifPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AvifDecode.cpp ${CMAKE_CURRENT_LIST_DIR}/DerivedSizes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReducedYuv.cpp
  LIBS PkgConfig::HEIF PkgConfig::AVIF)
