# Debian packages, made with `cpack -G DEB` in the build folder:
#   miraty        the app (bin/miraty, its install directory, desktop entry and icon)
#   miraty-tools  the development server with its sample content, the movie preview,
#                 miraty-provision and (native builds) the report service miraty-report-server
# Library dependencies come from dpkg-shlibdeps; the QML modules and the platform plugins the
# app loads at run time are named here, since no linker sees them: among them qt6-wayland, the
# platform plugin of phone and tablet sessions. A cross build (linux-arm64) packages for its
# target: the architecture it names, and dpkg-shlibdeps told the host architecture through
# DEB_HOST_ARCH (DebianCross.cmake in the build folder, which cpack reads first) so it reads
# the target's libraries.
set(CPACK_PACKAGE_NAME miraty)
set(CPACK_PACKAGE_VENDOR "Miraty")
set(CPACK_PACKAGE_CONTACT "Miraty developers <dev@miraty.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL app tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_STRIP_FILES ON)
if(MIRATY_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${MIRATY_DEBIAN_ARCH})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/DebianCross.cmake)
  file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE}
    CONTENT "set(ENV{DEB_HOST_ARCH} ${MIRATY_DEBIAN_ARCH})\n")
endif()

set(CPACK_DEBIAN_APP_PACKAGE_NAME miraty)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION education)
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-timeline, qml6-module-qtmultimedia, qt6-qpa-plugins, qt6-wayland, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, qt6-speech-speechd-plugin, speech-dispatcher, espeak-ng")
set(CPACK_DEBIAN_APP_DESCRIPTION
  "learning app for the fifth year of primary school\nA Persian-language app for phones, tablets and desktops: the subjects on a carousel of planets, lesson packs downloaded on first use, lesson movies and timed exercises scored one to four stars, and report cards that can be sent to a report server.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME miraty-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "miraty (= ${PROJECT_VERSION}), openssl")
set(tools_description "miraty-devserver serves the sample content packs, the start-up banner and the information pages over https and takes report cards over http, and points an installed Miraty at itself; miraty-preview plays one movie file the way the app does; miraty-provision writes the learner record into the app's database")
if(TARGET miraty-report-server)
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "development server, movie preview, provisioning and report service for Miraty\n${tools_description}; miraty-report-server keeps a school's report cards in SQLite or PostgreSQL and shows them to its teachers.")
else()
  # A cross build has no PostgreSQL client to link the report service with.
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "development server, movie preview and provisioning for Miraty\n${tools_description}. The report service for schools is packaged for amd64.")
endif()
include(CPack)
