# CPack settings of the Debian packages, one package per install component (see
# cmake/norvane_install.cmake, which includes this file). scripts/package-deb.sh configures a
# tree with Debian's build flags and runs CPack on it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane-fwupdate)
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${NORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL fwupdate plcsim)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the libraries the programs link (dpkg-shlibdeps). The desktop program needs no
# font package: it carries DejaVu Sans in its resources. The Qt platform plugin it loads at run
# time is no library it links, but on Debian 12 the xcb plugin (X11, and Wayland desktops through
# XWayland) is part of libqt6gui6, which shlibdeps finds; what libqt6gui6 only recommends,
# qt6-qpa-plugins, holds the VNC platform and input plugins, which the window does not need. The
# Debian stage checks both: the package of the xcb plugin is a Depends, and the window starts
# from an installation made without recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_FWUPDATE_PACKAGE_NAME norvane-fwupdate)
set(CPACK_DEBIAN_FWUPDATE_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_FWUPDATE_DESCRIPTION
"firmware update program for Norvane PLCs
Writes a new firmware image into a programmable logic controller (PLC) of the
Norvane product line, over USB or a serial port. The desktop program guides the
technician through the update (re-plugging the USB cable or power-cycling the
PLC when it asks to) and shows the elapsed time, the progress, the phase and
the retry counters until it reports success or failure. The command line
norvane-fwupdate-cli runs the same update without a window, for automation,
factory lines and support.

One build updates one model with one image, which it carries. This one carries
${NORVANE_IMAGE_BUILD_NAME}.

The package lets the user logged in at the machine open the PLC's USB device
without joining a group, and keeps ModemManager away from it (a udev rule). A
PLC on a serial port still needs membership of the dialout group.")

set(CPACK_DEBIAN_PLCSIM_PACKAGE_NAME norvane-plcsim)
set(CPACK_DEBIAN_PLCSIM_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_PLCSIM_DESCRIPTION
"simulated Norvane PLC on a pseudo-terminal
Plays any model of the Norvane PLC product line in both of its modes
(application firmware and loader) on a pseudo-terminal, checks everything the
firmware update program sends against the protocol, keeps the image it
receives, and can inject faults: silence, run mode, exception replies, lost,
late, split or garbled replies, NAKs, flash write errors, a pulled cable.

For integrators, for training, and for trying norvane-fwupdate without
hardware.")

include(CPack)
