# Installing the Linux programs, and the Debian packages made from that installation (CPack DEB,
# scripts/package-deb.sh):
#
# Install components, and the packages made of them:
#   fwupdate  norvane-fwupdate  the desktop program and the command line, the udev rule for the
#                               PLC's USB device, the menu entry, the icon, the AppStream
#                               metainfo, the man pages
#   plcsim    norvane-plcsim    the simulated PLC and its man page
#
# Included at the end of the top-level CMakeLists.txt, after the programs' directories: the
# install rules name targets made there. The packaging sources live in packaging/.
#
# Settings (cache variables):
#   NORVANE_PACKAGE_MAINTAINER  the packages' maintainer, "Name <address>"
#   NORVANE_UDEV_RULES_DIR      where the udev rule goes, relative to the prefix or absolute
#   NORVANE_PROJECT_URL         the project's web page, named in the AppStream metainfo; the
#                               screenshots of docs/screenshots/ are expected under
#                               URL/screenshots/

if(NOT NORVANE_PLATFORM STREQUAL "posix")
  return()  # the Windows programs are shipped by their own installer
endif()
if(NOT NORVANE_SANITIZE STREQUAL "")
  return()  # an instrumented build is for the tests only; it is never installed
endif()
if(NOT TARGET norvane-fwupdate-cli OR NOT TARGET norvane-plcsim)
  message(FATAL_ERROR "cmake/norvane_install.cmake names the targets norvane-fwupdate-cli and "
                      "norvane-plcsim: include it after the directories that make them.")
endif()

include(GNUInstallDirs)

set(NORVANE_PACKAGE_MAINTAINER "Norvane Firmware Tools <firmware-tools@norvane.example>"
    CACHE STRING "Maintainer of the Debian packages, as \"Name <address>\"")
# A placeholder, as the maintainer's address is: the maker sets the real page.
set(NORVANE_PROJECT_URL "https://norvane.example/fwupdate" CACHE STRING
    "The project's web page (https://...), with the docs' screenshots under URL/screenshots/")
if(NOT NORVANE_PROJECT_URL MATCHES "^https://[^ ]+[^/ ]$")
  message(FATAL_ERROR "NORVANE_PROJECT_URL must be an https:// address without a slash at the "
                      "end, not '${NORVANE_PROJECT_URL}'")
endif()
set(NORVANE_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Directory of the udev rule for the PLC's USB device (relative: under the install prefix)")

set(norvane_pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(norvane_pkg_out ${CMAKE_BINARY_DIR}/packaging)
set(norvane_app_package norvane-fwupdate)
set(norvane_sim_package norvane-plcsim)
string(TOUPPER "${NORVANE_USB_VENDOR_ID}" NORVANE_USB_VENDOR_ID_UPPER)

# ---- The release this version is -------------------------------------------------------------
# packaging/releases.txt holds every release's date and changes; the Debian changelog and the
# metainfo's release list are made from it. A version without an entry still builds and runs,
# but its installation stops with a sentence that says what to add.
# Its lines as a CMake list: a ";" of the text stands in for itself as the character 0x01 until
# it is written out again.
file(READ ${norvane_pkg_src}/releases.txt norvane_release_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${norvane_pkg_src}/releases.txt)
string(ASCII 1 NORVANE_SEMICOLON)
string(REPLACE ";" "${NORVANE_SEMICOLON}" norvane_release_text "${norvane_release_text}")
string(REPLACE "\n" ";" norvane_release_lines "${norvane_release_text}")

# Day of the week (0 = Sunday) of a Gregorian date, for the changelog's RFC 5322 dates.
function(norvane_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR m "${month} - 1")
  list(GET offsets ${m} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR w "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${w} PARENT_SCOPE)
endfunction()

# Splits releases.txt into NORVANE_RELEASES (the versions, newest first) and, per version V,
# NORVANE_RELEASE_<V>_DATE and NORVANE_RELEASE_<V>_ITEMS (a list of the changes; a change of
# several lines keeps its line breaks).
set(NORVANE_RELEASES "")
set(norvane_version "")
foreach(line IN LISTS norvane_release_lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  elseif(line MATCHES "^([0-9][0-9.]*) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    set(norvane_version ${CMAKE_MATCH_1})
    list(APPEND NORVANE_RELEASES ${norvane_version})
    set(NORVANE_RELEASE_${norvane_version}_DATE ${CMAKE_MATCH_2})
    set(NORVANE_RELEASE_${norvane_version}_ITEMS "")
  elseif(line MATCHES "^- (.+)$" AND NOT norvane_version STREQUAL "")
    list(APPEND NORVANE_RELEASE_${norvane_version}_ITEMS "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  (.+)$"
         AND NOT "${NORVANE_RELEASE_${norvane_version}_ITEMS}" STREQUAL "")
    list(POP_BACK NORVANE_RELEASE_${norvane_version}_ITEMS item)
    list(APPEND NORVANE_RELEASE_${norvane_version}_ITEMS "${item}\n${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "packaging/releases.txt: cannot read the line \"${line}\": a release "
                        "starts with \"VERSION YYYY-MM-DD\", each change with \"- \", and a "
                        "change goes on in lines that start with two spaces.")
  endif()
endforeach()

set(norvane_released ON)
if(NOT PROJECT_VERSION IN_LIST NORVANE_RELEASES)
  set(norvane_released OFF)
  message(WARNING "packaging/releases.txt has no entry for version ${PROJECT_VERSION}: this tree "
                  "builds, but it cannot be installed or packaged until that file has one (a "
                  "line \"${PROJECT_VERSION} YYYY-MM-DD\", then the changes).")
  set(norvane_unreleased "packaging/releases.txt has no entry for version ${PROJECT_VERSION}: add \
one (a line '${PROJECT_VERSION} YYYY-MM-DD', then the changes) and configure again.")
  install(CODE "message(FATAL_ERROR \"${norvane_unreleased}\")" COMPONENT fwupdate)
  install(CODE "message(FATAL_ERROR \"${norvane_unreleased}\")" COMPONENT plcsim)
else()
  set(NORVANE_RELEASE_DATE ${NORVANE_RELEASE_${PROJECT_VERSION}_DATE})
endif()

# The Debian changelog of one package (native: changelog.gz) from every release up to this one.
function(norvane_debian_changelog package out)
  set(text "")
  set(include_entry OFF)
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  foreach(version IN LISTS NORVANE_RELEASES)
    if(version STREQUAL PROJECT_VERSION)
      set(include_entry ON)
    endif()
    if(NOT include_entry)
      continue()  # entries newer than this build's version
    endif()
    string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${NORVANE_RELEASE_${version}_DATE}")
    math(EXPR y "${CMAKE_MATCH_1}")
    math(EXPR m "${CMAKE_MATCH_2}")
    math(EXPR d "${CMAKE_MATCH_3}")
    norvane_weekday(${y} ${m} ${d} w)
    list(GET day_names ${w} day_name)
    math(EXPR mi "${m} - 1")
    list(GET month_names ${mi} month_name)
    string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
    foreach(item IN LISTS NORVANE_RELEASE_${version}_ITEMS)
      string(REPLACE "\n" "\n    " item "${item}")
      string(APPEND text "  * ${item}\n")
    endforeach()
    string(APPEND text "\n -- ${NORVANE_PACKAGE_MAINTAINER}  "
                      "${day_name}, ${d} ${month_name} ${y} 12:00:00 +0000\n\n")
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" text "${text}")
  string(REPLACE "${NORVANE_SEMICOLON}" ";" text "${text}")
  file(GENERATE OUTPUT ${out} CONTENT "${text}")
endfunction()

# The metainfo's <release> elements, newest first, from this build's version down.
function(norvane_metainfo_releases out)
  set(xml "")
  set(include_entry OFF)
  foreach(version IN LISTS NORVANE_RELEASES)
    if(version STREQUAL PROJECT_VERSION)
      set(include_entry ON)
    endif()
    if(NOT include_entry)
      continue()
    endif()
    string(APPEND xml "    <release version=\"${version}\" "
                      "date=\"${NORVANE_RELEASE_${version}_DATE}\">\n"
                      "      <description>\n        <ul>\n")
    foreach(item IN LISTS NORVANE_RELEASE_${version}_ITEMS)
      string(REPLACE "\n" " " item "${item}")
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      string(APPEND xml "          <li>${item}</li>\n")
    endforeach()
    string(APPEND xml "        </ul>\n      </description>\n    </release>\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" xml "${xml}")
  string(REPLACE "${NORVANE_SEMICOLON}" ";" xml "${xml}")
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# ---- Generated files -------------------------------------------------------------------------
# Everything below is made in the build (packaging/ of the build tree) by the target
# norvane_package_files, part of the default build.
set(norvane_generated "")
macro(norvane_gzip in out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${in} ${out}
    DEPENDS ${in}
    VERBATIM)
  list(APPEND norvane_generated ${out})
endmacro()

# The udev rule, made from the vendor id setting: a build for another vendor id carries its rule.
configure_file(${norvane_pkg_src}/udev/70-norvane-plc.rules.in
               ${norvane_pkg_out}/70-norvane-plc.rules @ONLY)

# The copyright file: the program's and the carried fonts' licences (resources/fonts/LICENSE).
file(READ ${PROJECT_SOURCE_DIR}/resources/fonts/LICENSE norvane_font_licence)
string(FIND "${norvane_font_licence}" "Permission is hereby granted" norvane_font_licence_start)
string(SUBSTRING "${norvane_font_licence}" ${norvane_font_licence_start} -1 norvane_font_licence)
string(STRIP "${norvane_font_licence}" norvane_font_licence)
string(REGEX REPLACE "\n\n" "\n.\n" norvane_font_licence "${norvane_font_licence}")
string(REPLACE "\n" "\n " NORVANE_FONT_LICENCE " ${norvane_font_licence}")
configure_file(${norvane_pkg_src}/debian/copyright.in ${norvane_pkg_out}/copyright @ONLY)

if(norvane_released)
  foreach(package ${norvane_app_package} ${norvane_sim_package})
    norvane_debian_changelog(${package} ${norvane_pkg_out}/${package}/changelog)
    norvane_gzip(${norvane_pkg_out}/${package}/changelog ${norvane_pkg_out}/${package}/changelog.gz)
  endforeach()
  norvane_metainfo_releases(NORVANE_METAINFO_RELEASES)
  configure_file(${norvane_pkg_src}/metainfo/com.norvane.fwupdate.metainfo.xml.in
                 ${norvane_pkg_out}/com.norvane.fwupdate.metainfo.xml @ONLY)
endif()

# Man pages. The command line's and the simulated PLC's are made by help2man from their own
# --help texts, so that they cannot drift from them; the desktop program has no --help, and its
# page is written by hand (packaging/man/norvane-fwupdate.1.in).
# The command line's page takes the project's version: its --version has more lines (the image,
# the model). Hyphenation and justification are turned off (.nh, .ad l): they would break
# or stretch the paths.
find_program(NORVANE_HELP2MAN help2man)
if(NORVANE_HELP2MAN)
  configure_file(${norvane_pkg_src}/man/norvane-fwupdate-cli.h2m.in
                 ${norvane_pkg_out}/man/norvane-fwupdate-cli.h2m @ONLY)
  add_custom_command(OUTPUT ${norvane_pkg_out}/man/norvane-fwupdate-cli.1
    COMMAND ${NORVANE_HELP2MAN} --no-info --no-discard-stderr
            --version-string=${PROJECT_VERSION}
            --include=${norvane_pkg_out}/man/norvane-fwupdate-cli.h2m
            --output=${norvane_pkg_out}/man/norvane-fwupdate-cli.1
            $<TARGET_FILE:norvane-fwupdate-cli>
    COMMAND sed -i "/^\\.TH /a .nh\\n.ad l" ${norvane_pkg_out}/man/norvane-fwupdate-cli.1
    DEPENDS norvane-fwupdate-cli ${norvane_pkg_out}/man/norvane-fwupdate-cli.h2m
    COMMENT "Writing the man page of norvane-fwupdate-cli from its --help"
    VERBATIM)
  add_custom_command(OUTPUT ${norvane_pkg_out}/man/norvane-plcsim.1
    COMMAND ${NORVANE_HELP2MAN} --no-info --no-discard-stderr
            --include=${norvane_pkg_src}/man/norvane-plcsim.h2m
            --output=${norvane_pkg_out}/man/norvane-plcsim.1
            $<TARGET_FILE:norvane-plcsim>
    COMMAND sed -i "/^\\.TH /a .nh\\n.ad l" ${norvane_pkg_out}/man/norvane-plcsim.1
    DEPENDS norvane-plcsim ${norvane_pkg_src}/man/norvane-plcsim.h2m
    COMMENT "Writing the man page of norvane-plcsim from its --help"
    VERBATIM)
  foreach(page norvane-fwupdate-cli norvane-plcsim)
    norvane_gzip(${norvane_pkg_out}/man/${page}.1 ${norvane_pkg_out}/man/${page}.1.gz)
  endforeach()
else()
  message(WARNING "help2man is missing: the man pages of norvane-fwupdate-cli and norvane-plcsim "
                  "are not made and not installed (scripts/install-deps.sh installs it).")
endif()
# The hand-written page's date, as help2man writes it: "December 2026".
set(NORVANE_RELEASE_MONTH "")
if(NORVANE_RELEASE_DATE MATCHES "^([0-9]+)-([0-9]+)-")
  set(month_names January February March April May June July August September October November
      December)
  math(EXPR m "${CMAKE_MATCH_2} - 1")
  list(GET month_names ${m} month)
  set(NORVANE_RELEASE_MONTH "${month} ${CMAKE_MATCH_1}")
endif()
configure_file(${norvane_pkg_src}/man/norvane-fwupdate.1.in
               ${norvane_pkg_out}/man/norvane-fwupdate.1 @ONLY)
norvane_gzip(${norvane_pkg_out}/man/norvane-fwupdate.1 ${norvane_pkg_out}/man/norvane-fwupdate.1.gz)

# The icon at the sizes of the hicolor theme that desktops ask for, drawn from the design of
# resources/artwork (one command per size, so that they are drawn in parallel).
find_package(Python3 COMPONENTS Interpreter)
set(norvane_icon_sizes 16 22 24 32 48 64 128 256)
if(TARGET norvane-fwupdate AND Python3_Interpreter_FOUND)
  foreach(size IN LISTS norvane_icon_sizes)
    set(icon ${norvane_pkg_out}/icons/hicolor/${size}x${size}/apps/norvane-fwupdate.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${Python3_EXECUTABLE} ${norvane_pkg_src}/icons/make_icons.py
              ${norvane_pkg_out}/icons norvane-fwupdate ${size}
      DEPENDS ${norvane_pkg_src}/icons/make_icons.py
              ${PROJECT_SOURCE_DIR}/resources/artwork/make_artwork.py
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND norvane_generated ${icon})
  endforeach()
elseif(TARGET norvane-fwupdate)
  message(WARNING "python3 is missing: the desktop program's icons are not made and not installed.")
endif()

add_custom_target(norvane_package_files ALL DEPENDS ${norvane_generated})

# ---- Install rules ---------------------------------------------------------------------------
# Directories the installation makes are 0755 whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(norvane_app_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${norvane_app_package})
set(norvane_sim_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${norvane_sim_package})
set(norvane_man1 ${CMAKE_INSTALL_MANDIR}/man1)

install(TARGETS norvane-fwupdate-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT fwupdate)
install(FILES ${norvane_pkg_out}/70-norvane-plc.rules DESTINATION ${NORVANE_UDEV_RULES_DIR}
        COMPONENT fwupdate)
install(FILES ${norvane_pkg_out}/copyright DESTINATION ${norvane_app_doc}
        COMPONENT fwupdate)
if(TARGET norvane-fwupdate)
  install(TARGETS norvane-fwupdate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT fwupdate)
  install(FILES ${norvane_pkg_src}/desktop/norvane-fwupdate.desktop
                ${norvane_pkg_src}/desktop/norvane-fwupdate-station.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT fwupdate)
  install(FILES ${norvane_pkg_out}/man/norvane-fwupdate.1.gz DESTINATION ${norvane_man1}
          COMPONENT fwupdate)
  if(Python3_Interpreter_FOUND)
    install(DIRECTORY ${norvane_pkg_out}/icons/hicolor
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons COMPONENT fwupdate)
  endif()
  if(norvane_released)
    install(FILES ${norvane_pkg_out}/com.norvane.fwupdate.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT fwupdate)
  endif()
endif()

install(TARGETS norvane-plcsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT plcsim)

# Bash completion, where bash-completion loads it on demand (named as the program).
set(norvane_completions ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${norvane_pkg_src}/completion/norvane-fwupdate-cli DESTINATION ${norvane_completions}
        COMPONENT fwupdate)
install(FILES ${norvane_pkg_src}/completion/norvane-plcsim DESTINATION ${norvane_completions}
        COMPONENT plcsim)
install(FILES ${norvane_pkg_out}/copyright DESTINATION ${norvane_sim_doc}
        COMPONENT plcsim)

if(NORVANE_HELP2MAN)
  install(FILES ${norvane_pkg_out}/man/norvane-fwupdate-cli.1.gz DESTINATION ${norvane_man1}
          COMPONENT fwupdate)
  install(FILES ${norvane_pkg_out}/man/norvane-plcsim.1.gz DESTINATION ${norvane_man1}
          COMPONENT plcsim)
endif()
if(norvane_released)
  install(FILES ${norvane_pkg_out}/${norvane_app_package}/changelog.gz
          DESTINATION ${norvane_app_doc} COMPONENT fwupdate)
  install(FILES ${norvane_pkg_out}/${norvane_sim_package}/changelog.gz
          DESTINATION ${norvane_sim_doc} COMPONENT plcsim)
endif()

# ---- Debian packages (CPack DEB) -------------------------------------------------------------
include(${norvane_pkg_src}/cpack_deb.cmake)
