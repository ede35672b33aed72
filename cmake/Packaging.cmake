# Debian packages, made with `cpack -G DEB` in the build folder:
#   miraty        the app (bin/miraty, its install directory, desktop entry and icon)
#   miraty-tools  the development server with its sample content, and the movie preview
# Library dependencies come from dpkg-shlibdeps; the QML modules and the platform plugins the
# app loads at run time are named here, since no linker sees them.
set(CPACK_PACKAGE_NAME miraty)
set(CPACK_PACKAGE_VENDOR "Miraty")
set(CPACK_PACKAGE_CONTACT "Miraty developers <dev@miraty.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL app tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)

set(CPACK_DEBIAN_APP_PACKAGE_NAME miraty)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION education)
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-timeline, qml6-module-qtmultimedia, qt6-qpa-plugins, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_COMPONENT_APP_DESCRIPTION
  "Learning app for the fifth year of primary school\nLessons, movies and timed exercises scored one to four stars, with report cards.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME miraty-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "miraty (= ${PROJECT_VERSION}), openssl")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "Miraty development server and movie preview\nA local download, content and report server with sample content, and a player for single movie files.")
include(CPack)
