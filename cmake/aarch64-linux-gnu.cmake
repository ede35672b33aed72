# Cross build for 64-bit ARM Linux (Debian's aarch64-linux-gnu) on an amd64 Debian host, from
# Debian's multiarch packages: the cross compiler of crossbuild-essential-arm64, the target's
# libraries and CMake packages in /usr/lib/aarch64-linux-gnu (the `:arm64` -dev packages), and
# Qt's code generators (moc, rcc, qmlcachegen, qmltyperegistrar) from the host's own Qt in /usr.
# Programs built here run under qemu-aarch64-static user-mode emulation (tests, discovery),
# started explicitly: nothing is registered with the kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's files share the host's root: libraries under lib/aarch64-linux-gnu, headers in
# include/ and include/aarch64-linux-gnu; programs found are the host's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt's host tools: the amd64 Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Qt of the build machine, for its code generators")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
  "CMake packages of the build machine's Qt")

# Target programs run under emulation; -L / takes the arm64 loader and libraries of the
# multiarch install (libc6:arm64 and the rest in /usr/lib/aarch64-linux-gnu).
find_program(MIRATY_QEMU_AARCH64 qemu-aarch64-static)
if(MIRATY_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MIRATY_QEMU_AARCH64} -L / CACHE STRING
    "Runs the target's programs on the build machine")
endif()
