# Installation: cmake --install build [--prefix DIR] (default /usr/local).
#   bin/                                   veltrano, veltrano-cli, veltrano-ecr-sim
#   share/applications/veltrano.desktop    the menu entry
#   share/icons/hicolor/scalable/apps/     its icon
#   share/veltrano/udev/                   udev rules for USB serial adapters (an example)
#   share/veltrano/lang/                   the translations (veltrano.<code>.LNG)
#   share/doc/veltrano/                    README.md, docs/guide.md and its pictures
#   share/man/man1/                        the manual pages of the three programs
#   share/bash-completion/completions/     veltrano-cli's bash completion
#   share/veltrano/systemd/                a service and timer that send a price list to
#                                          every register at a chosen time (an example)
# An installed program keeps SYSTEM.CFG, staging/ and backups/ in the user's
# data folder (session/programdir.h); share/veltrano tells it that it is installed.
include(GNUInstallDirs)

foreach(program veltrano veltrano-cli veltrano-ecr-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/veltrano.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/veltrano.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/udev/60-veltrano-serial.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrano/udev)
# The README links to the guide and its pictures by relative paths
# (docs/guide.md, docs/mainwindow.png, docs/guide/*.png): they go beside it
# in the same layout, so that the links work in the installed folder.
set(VELTRANO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veltrano)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VELTRANO_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/mainwindow.png
        DESTINATION ${VELTRANO_DOC_DIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/guide/ DESTINATION ${VELTRANO_DOC_DIR}/docs/guide
        FILES_MATCHING PATTERN "*.png")

# The translations that come with the program, once, from the source tree's
# lang/ (the build's copies beside the programs are the same files, and a
# veltrano.LNG of one's own there is no part of an installation). An
# installed program looks for them in ../share/veltrano/lang of its bin/.
file(GLOB veltrano_languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lang/veltrano.*.LNG)
if(veltrano_languages)
  install(FILES ${veltrano_languages} DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrano/lang)
endif()

# The manual pages of the three programs and veltrano-cli's bash completion,
# written at build time from the programs' help texts (tools/).
if(VELTRANO_MAN_PAGES)
  install(FILES ${VELTRANO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${VELTRANO_COMPLETION}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# The example service and timer of scheduled price changes (docs/guide.md),
# with the user they run as. The service names the installed veltrano-cli and
# guide: it is written when installing, for the prefix installed into (a
# --prefix given to cmake --install included).
set(VELTRANO_SYSTEMD_DIR ${CMAKE_INSTALL_DATADIR}/veltrano/systemd)
install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/veltrano-prices.timer
              ${PROJECT_SOURCE_DIR}/data/systemd/veltrano.sysusers.conf
        DESTINATION ${VELTRANO_SYSTEMD_DIR})
set(veltrano_unit_code "
  set(template \"${PROJECT_SOURCE_DIR}/data/systemd/veltrano-prices.service.in\")
  set(written \"${CMAKE_BINARY_DIR}/systemd/veltrano-prices.service\")
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(docdir \"${VELTRANO_DOC_DIR}\")
  set(unitdir \"${VELTRANO_SYSTEMD_DIR}\")
")
string(APPEND veltrano_unit_code [[
  foreach(dir bindir docdir unitdir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  file(READ "${template}" unit)
  string(REPLACE "@VELTRANO_BINDIR@" "${bindir}" unit "${unit}")
  string(REPLACE "@VELTRANO_DOC@" "${docdir}/docs/guide.md" unit "${unit}")
  file(WRITE "${written}" "${unit}")
  file(INSTALL DESTINATION "${unitdir}" TYPE FILE FILES "${written}")
]])
install(CODE "${veltrano_unit_code}")
