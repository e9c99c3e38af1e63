include(${CMAKE_CURRENT_LIST_DIR}/../common/common.cmake)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
# One file serves both spellings: plug-in files are found without regard to case.
lumicade_format_plugin(tiff ifTIFF6.spi
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TiffPlugin.cpp ${CMAKE_CURRENT_LIST_DIR}/TiffFile.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UprightRows.cpp ${CMAKE_CURRENT_LIST_DIR}/SamplePath.cpp
          ${CMAKE_CURRENT_LIST_DIR}/RgbaPath.cpp ${CMAKE_CURRENT_LIST_DIR}/YCbCrCoefficients.cpp
  LIBS PkgConfig::TIFF)
