# The Debian package, made from a configured build with `cpack -G DEB` (see scripts/check-package). The libraries
# the program links come from dpkg-shlibdeps; what it loads at run time without linking is named here: Qt's xcb
# platform plugin, the time zone database and the CA certificates for HTTPS.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellmara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Pellmara)
set(CPACK_PACKAGE_CONTACT "Pellmara <packages@pellmara.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray calendar with the events of your Google calendars")
set(CPACK_PACKAGE_DESCRIPTION
    "Pellmara puts an icon into the notification area; a click pops up a translucent month calendar beside the\n"
    "panel that marks the days holding events and lists the selected day's events. Events come from your Google\n"
    "calendars, fetched in the background; due reminders pop up beside the panel.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELLMARA_UPDATE_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, tzdata, ca-certificates")
# The reminder sound comes from the desktop's sound theme; without one a reminder is silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop")
include(CPack)
