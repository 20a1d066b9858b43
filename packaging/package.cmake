# The Debian package, built with CPack from the install rules:
#   cmake --build BUILD --target package   (or: cd BUILD && cpack -G DEB)
# writes BUILD/quelbix_<version>_<arch>.deb. Its dependencies are computed
# from the binaries by dpkg-shlibdeps (package dpkg-dev, with `file`).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelbix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quelbix developers")
set(CPACK_PACKAGE_CONTACT "Quelbix developers <quelbix-support@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quelbix.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analyser of GP3 and GP4 hotlaps and saved games")
# CPack writes an apostrophe in the description as "&apos;": the text has none.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships binaries without their debugging symbols.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The file types and the menu entry take effect through these packages'
# triggers; without them the programs still work.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
