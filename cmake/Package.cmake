# The Debian package of the installed program (scripts/package): what `cmake --install` puts
# under /usr, with the shared-library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumicade)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image browser with thumbnails, viewer and converter")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumicade Studio keeps a list of the folders that hold pictures, shows a
folder as pages of thumbnails or of file information, opens any picture in
its own window, converts it to BMP, JPEG, PNG or GIF, and copies, moves,
deletes, renames and comments picture files.")
# Whoever builds the package for others names themselves here (-DLUMICADE_MAINTAINER=...).
set(LUMICADE_MAINTAINER "Lumicade Developers <developers@lumicade.org>"
    CACHE STRING "The Maintainer field of the Debian package: a name and a mail address")
set(CPACK_PACKAGE_CONTACT "${LUMICADE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMICADE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface fonts are no library, so shlibdeps cannot find them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
include(CPack)
