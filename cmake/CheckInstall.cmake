# The installation, checked as a test: installs the build into a fresh prefix,
# checks that every file is where the desktop expects it, and that the
# installed CLI keeps its program folder in the user's data folder.
# Run: cmake -DBUILD_DIR=build -DPREFIX=/tmp/x -P cmake/CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
set(failures "")
foreach(f bin/veltrano bin/veltrano-cli bin/veltrano-ecr-sim
          share/applications/veltrano.desktop
          share/icons/hicolor/scalable/apps/veltrano.svg
          share/veltrano/udev/60-veltrano-serial.rules
          share/doc/veltrano/README.md)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND failures "${f} is not installed")
  endif()
endforeach()
# The installed window holds no test hook (those belong to veltrano-testhook,
# which is not installed).
if(EXISTS ${PREFIX}/bin/veltrano)
  file(STRINGS ${PREFIX}/bin/veltrano hooks REGEX "VELTRANO_TEST_")
  if(hooks)
    list(APPEND failures "the installed veltrano reads test variables: ${hooks}")
  endif()
endif()
foreach(f bin/veltrano-testhook)
  if(EXISTS ${PREFIX}/${f})
    list(APPEND failures "${f} is a test program and must not be installed")
  endif()
endforeach()
# The menu entry starts the installed program with the installed icon.
file(STRINGS ${PREFIX}/share/applications/veltrano.desktop entry)
foreach(key Exec Icon)
  set(value "")
  foreach(line ${entry})
    if(line MATCHES "^${key}=(.*)$")
      set(value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(key STREQUAL "Exec" AND NOT EXISTS ${PREFIX}/bin/${value})
    list(APPEND failures "Exec=${value} names no installed program")
  endif()
  if(key STREQUAL "Icon" AND NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${value}.svg)
    list(APPEND failures "Icon=${value} names no installed icon")
  endif()
endforeach()
# The installed CLI: its program folder is the user's data folder, not bin/.
set(ENV{XDG_DATA_HOME} ${PREFIX}/home-data)
execute_process(COMMAND ${PREFIX}/bin/veltrano-cli backups RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  list(APPEND failures "installed veltrano-cli backups: ${result} ${errors}")
endif()
if(NOT IS_DIRECTORY ${PREFIX}/home-data/veltrano)
  list(APPEND failures "the installed CLI did not use the user's data folder")
endif()
file(GLOB stray ${PREFIX}/bin/SYSTEM.CFG ${PREFIX}/bin/staging)
if(stray)
  list(APPEND failures "files beside the installed programs: ${stray}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "installation complete")
