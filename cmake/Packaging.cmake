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
# The packages' own revision: a Debian version (0.1-2), so changelog.Debian.gz is the right name.
set(CPACK_DEBIAN_PACKAGE_RELEASE 2)
set(miraty_debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# Each package's description below carries its own synopsis line; the summary stays CPack's
# default, which CPack does not put in front of it (the project's summary would be repeated).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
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
# Synopsis, then the extended description in lines of at most 80 characters.
set(CPACK_DEBIAN_APP_DESCRIPTION "learning app for the fifth year of primary school
A Persian-language app for phones, tablets and desktops: the subjects sit on a
carousel of planets, each lesson's pack is downloaded on first use, and its
movies and timed exercises are scored one to four stars. Scores are kept on the
device and report cards are sent to the school's report server.")
# On purge, what the development server wrote into the install directory goes too.
set(CPACK_DEBIAN_APP_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME miraty-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "miraty (= ${miraty_debian_version}), openssl")
set(tools_description "The development server serves the sample content packs, the start-up
banner and the information pages over https, takes report cards over http and
points an installed Miraty at itself; miraty-preview plays one movie file the
way the app does; miraty-provision writes the learner record into the app's
database")
if(TARGET miraty-report-server)
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "development server, movie preview, provisioning and report service
${tools_description}; miraty-report-server keeps a school's report cards in
SQLite or PostgreSQL and shows them to its teachers.")
else()
  # A cross build has no PostgreSQL client to link the report service with.
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "development server, movie preview and provisioning for Miraty
${tools_description}. The report service for schools is packaged for amd64.")
endif()
if(MIRATY_LINUX_TARGET)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)
endif()
include(CPack)
