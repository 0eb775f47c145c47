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
          share/doc/veltrano/README.md share/doc/veltrano/docs/guide.md
          share/veltrano/lang/veltrano.pl.LNG
          share/man/man1/veltrano.1 share/man/man1/veltrano-cli.1
          share/man/man1/veltrano-ecr-sim.1
          share/bash-completion/completions/veltrano-cli
          share/veltrano/systemd/veltrano-prices.service
          share/veltrano/systemd/veltrano-prices.timer
          share/veltrano/systemd/veltrano.sysusers.conf)
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND failures "${f} is not installed")
  endif()
endforeach()
# Every local link and picture of the installed README and guide is there.
foreach(doc share/doc/veltrano/README.md share/doc/veltrano/docs/guide.md)
  if(NOT EXISTS ${PREFIX}/${doc})
    continue()
  endif()
  get_filename_component(docdir ${PREFIX}/${doc} DIRECTORY)
  file(READ ${PREFIX}/${doc} text)
  # (A list element with a square bracket would not split: the links lose theirs.)
  string(REPLACE "](" " LINK(" text "${text}")
  string(REGEX MATCHALL "LINK\\([^)# \n]+\\)" links "${text}")
  foreach(link ${links})
    string(REGEX REPLACE "^LINK\\((.*)\\)$" "\\1" target "${link}")
    if(NOT target MATCHES "^[a-z]+:" AND NOT EXISTS ${docdir}/${target})
      list(APPEND failures "${doc} links to ${target}, which is not installed")
    endif()
  endforeach()
endforeach()
# The translations once, where the installed program looks (bin/../share/veltrano/lang).
file(GLOB_RECURSE languages RELATIVE ${PREFIX} ${PREFIX}/*.LNG)
if(NOT languages STREQUAL "share/veltrano/lang/veltrano.pl.LNG")
  list(APPEND failures "language files installed: ${languages}")
endif()
# The manual pages are pages of section 1 and name their program; the CLI's
# has a part for every command its help lists, and the completion offers it.
foreach(program veltrano veltrano-cli veltrano-ecr-sim)
  if(EXISTS ${PREFIX}/share/man/man1/${program}.1)
    file(READ ${PREFIX}/share/man/man1/${program}.1 page)
    string(REPLACE "-" "\\-" escaped ${program})
    string(TOUPPER ${escaped} title)
    string(FIND "${page}" "\n.TH ${title} 1 " at)
    string(FIND "${page}" "\n.SH NAME\n${escaped} \\- " name)
    if(at LESS 0 OR name LESS 0)
      list(APPEND failures "share/man/man1/${program}.1 is no manual page of ${program}")
    endif()
  endif()
endforeach()
set(completion ${PREFIX}/share/bash-completion/completions/veltrano-cli)
if(EXISTS ${PREFIX}/share/man/man1/veltrano-cli.1 AND EXISTS ${completion})
  file(READ ${PREFIX}/share/man/man1/veltrano-cli.1 page)
  file(STRINGS ${completion} offered REGEX "^_veltrano_cli_commands=")
  execute_process(COMMAND ${PREFIX}/bin/veltrano-cli --help OUTPUT_VARIABLE help)
  string(REGEX REPLACE ".*\nCommands:\n(.*)\nOptions:\n.*" "\\1" commands "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "\n${commands}")
  if(NOT names)
    list(APPEND failures "veltrano-cli --help lists no command")
  endif()
  foreach(name ${names})
    string(STRIP "${name}" name)
    string(REPLACE "-" "\\-" escaped ${name})
    string(FIND "${page}" "\n.SS ${escaped}\n" at)
    if(at LESS 0)
      list(APPEND failures "the manual page of veltrano-cli has no part for ${name}")
    endif()
    if(NOT " ${offered} " MATCHES "[=' ]${name}[' ]")
      list(APPEND failures "the bash completion does not offer ${name}")
    endif()
  endforeach()
endif()
# The completion loads in bash and completes veltrano-cli.
find_program(BASH bash)
if(BASH AND EXISTS ${PREFIX}/share/bash-completion/completions/veltrano-cli)
  execute_process(COMMAND ${BASH} --norc -c
                          "source '${PREFIX}/share/bash-completion/completions/veltrano-cli' && complete -p veltrano-cli"
                  RESULT_VARIABLE result OUTPUT_VARIABLE spec ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR errors OR NOT spec MATCHES "-F _veltrano_cli veltrano-cli")
    list(APPEND failures "the bash completion does not load: ${result} ${errors}")
  endif()
endif()
# The completion offers the register list of the SYSTEM.CFG the line would
# read (its --dir): the registers for --register and --last, the registers,
# groups and "all" for --registers (after the names before a comma).
if(BASH AND EXISTS ${completion})
  set(folder ${PREFIX}/completion-folder)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/SYSTEM.CFG
       "[Registers]\r\nTill1=COM1\r\nTill2=tcp://127.0.0.1:4001\r\nOffice=COM3\r\n"
       "[RegisterGroups]\r\nFront=Till1,Till2\r\n")
  set(cli ${PREFIX}/bin/veltrano-cli)
  # Each case: the words of the line (the last one being completed) | what it offers.
  set(cases
      "download --register T|Till1 Till2"
      "download --registers ''|Till1 Till2 Office Front all"
      "download --registers Till1,F|Till1,Front"
      "restore --last O|Office"
      "log --register ''|Till1 Till2 Office"
      "--dir = ${folder} test --register T|Till1 Till2")
  foreach(case ${cases})
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 words)
    list(GET parts 1 expected)
    if(NOT words MATCHES "^--dir")
      set(words "--dir ${folder} ${words}")
    endif()
    execute_process(
      COMMAND ${BASH} --norc -c
              "source '${completion}' && COMP_WORDS=('${cli}' ${words}) && COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)) && _veltrano_cli && echo \"\${COMPREPLY[*]}\""
      OUTPUT_VARIABLE offered ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT offered STREQUAL expected)
      list(APPEND failures "the completion of '${words}' offers '${offered}', not '${expected}' ${errors}")
    endif()
  endforeach()
endif()
# The example service and timer of scheduled price changes: lines systemd
# reads (sections, keys with values, comments), the service starting the
# installed veltrano-cli on every register, as the user of the sysusers file;
# systemd-analyze finds nothing to say of them where it is there; and the
# service's command line runs (CheckPricesUnit.sh).
set(systemd_dir ${PREFIX}/share/veltrano/systemd)
foreach(unit veltrano-prices.service veltrano-prices.timer)
  if(NOT EXISTS ${systemd_dir}/${unit})
    continue()
  endif()
  file(STRINGS ${systemd_dir}/${unit} lines)
  foreach(line ${lines})
    if(NOT line MATCHES "^(#.*|\\[(Unit|Service|Timer|Install)\\]|[A-Za-z]+=.*|)$")
      list(APPEND failures "${unit}: a line systemd does not read: ${line}")
    endif()
  endforeach()
endforeach()
if(EXISTS ${systemd_dir}/veltrano-prices.service)
  file(STRINGS ${systemd_dir}/veltrano-prices.service exec REGEX "^ExecStart=")
  if(NOT exec MATCHES "^ExecStart=${PREFIX}/bin/veltrano-cli --dir %S/veltrano download --changed --registers all --verify ")
    list(APPEND failures "veltrano-prices.service does not start the installed veltrano-cli's download: ${exec}")
  endif()
  file(STRINGS ${systemd_dir}/veltrano-prices.service user REGEX "^User=")
  file(STRINGS ${systemd_dir}/veltrano.sysusers.conf made REGEX "^u ")
  string(REGEX REPLACE "^User=" "u " user "${user}")
  if(NOT made MATCHES "^${user} ")
    list(APPEND failures "veltrano.sysusers.conf does not make the service's user (${user}): ${made}")
  endif()
  find_program(SYSTEMD_ANALYZE systemd-analyze)
  if(SYSTEMD_ANALYZE)
    set(ENV{MANPATH} ${PREFIX}/share/man)
    execute_process(COMMAND ${SYSTEMD_ANALYZE} verify veltrano-prices.service veltrano-prices.timer
                    WORKING_DIRECTORY ${systemd_dir}
                    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR said OR errors)
      list(APPEND failures "systemd-analyze verify of the price units: ${result} ${said}${errors}")
    endif()
  endif()
  if(BASH)
    execute_process(COMMAND ${BASH} ${CMAKE_CURRENT_LIST_DIR}/CheckPricesUnit.sh ${PREFIX}
                    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE errors
                    TIMEOUT 120)
    if(NOT result EQUAL 0)
      list(APPEND failures "the price service's command line: ${result} ${said}${errors}")
    endif()
  endif()
endif()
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
