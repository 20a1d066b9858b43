# The Debian packages, built with CPack from the install rules, one package
# per install component:
#   cmake --build BUILD --target package   (or: cd BUILD && cpack -G DEB)
# writes into BUILD:
#   quelbix_<version>_<arch>.deb          the console program, the manual, the examples
#   quelbixw_<version>_<arch>.deb         the windowed program (Qt 6), its menu entry and file types
#   quelbix-server_<version>_<arch>.deb   the league server: its unit, the nightly backup timer,
#                                         the API description and the analyser's static site
# Their dependencies are computed from each package's binaries by
# dpkg-shlibdeps (package dpkg-dev, with `file`): the server's name no Qt.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelbix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quelbix developers")
set(CPACK_PACKAGE_CONTACT "Quelbix developers <quelbix-support@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quelbix.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships binaries without their debugging symbols.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
if(TARGET quelbixw)
  list(APPEND CPACK_COMPONENTS_ALL windowed)
endif()
if(TARGET quelbix-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# description_of(VAR FILE): the text of packaging/FILE as a Debian
# description (its first line the summary).
function(description_of var file)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/${file} text)
  string(STRIP "${text}" text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME quelbix)
description_of(CPACK_DEBIAN_CONSOLE_DESCRIPTION description.txt)

set(CPACK_DEBIAN_WINDOWED_PACKAGE_NAME quelbixw)
description_of(CPACK_DEBIAN_WINDOWED_DESCRIPTION description-windowed.txt)
# The manual and the samples its manual page points to are the console
# package's.
set(CPACK_DEBIAN_WINDOWED_PACKAGE_DEPENDS "quelbix (= ${PROJECT_VERSION})")
# The file types and the menu entry take effect through these packages'
# triggers; without them the program still works.
set(CPACK_DEBIAN_WINDOWED_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quelbix-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION web)
description_of(CPACK_DEBIAN_SERVER_DESCRIPTION description-server.txt)
# postinst makes the system user the unit runs as and its folders; the
# units take effect through systemd's own trigger.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/server/postinst)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "passwd")

include(CPack)
