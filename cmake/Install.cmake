# Installation: cmake --install build [--prefix DIR] (default /usr/local).
#   bin/                                   veltrano, veltrano-cli, veltrano-ecr-sim
#   share/applications/veltrano.desktop    the menu entry
#   share/icons/hicolor/scalable/apps/     its icon
#   share/veltrano/udev/                   udev rules for USB serial adapters (an example)
#   share/veltrano/lang/                   language files (*.LNG), when there are any
#   share/doc/veltrano/                    README.md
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
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrano)

# Language files: those of the source tree's lang/ folder and those the build
# put beside the programs, looked for when installing (there may be none).
install(CODE "
  file(GLOB veltrano_languages \"${PROJECT_SOURCE_DIR}/lang/*.LNG\"
                               \"${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/*.LNG\")
  if(veltrano_languages)
    file(INSTALL \${veltrano_languages}
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/veltrano/lang\")
  endif()
")
