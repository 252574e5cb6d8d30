# Tests beside the unit tests: the program as installed, its manual page, its batch files
# run in real batch interpreters, a full disk, and on Windows devices and code pages.

# Wine runs in a prefix of its own in the build folder (tools/wine-in-prefix). The server
# that the first test running wine starts, with its services, is stopped after the last.
set(KELVOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
find_program(KELVOR_WINE wine)
if(CMAKE_CROSSCOMPILING OR KELVOR_WINE)
  add_test(NAME stop_wine
    COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-in-prefix ${KELVOR_WINE_PREFIX} --stop)
  set_tests_properties(stop_wine PROPERTIES FIXTURES_CLEANUP wine)
endif()

# Installs into a fresh prefix, checks the installed files and runs the installed program.
if(WIN32)
  set(installed_files -DPROGRAM=kelvor.exe -DWINDOWS_DOCS=ON)
else()
  set(installed_files -DPROGRAM=${CMAKE_INSTALL_BINDIR}/kelvor
      -DMAN_PAGE=${CMAKE_INSTALL_MANDIR}/man1/kelvor.1.gz -DDOC_DIR=${CMAKE_INSTALL_DOCDIR})
endif()
add_test(NAME install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          ${installed_files} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
set_tests_properties(install PROPERTIES TIMEOUT 120 ${wine_fixture})

# On Windows, a run that fills the disk fails and leaves the batch file it was to replace
# as it was (on a small tmpfs, which only root may mount; Faults.AFailedWriteKeepsTheBatchFile
# shows the same on Linux).
if(WIN32)
  add_test(NAME full_disk
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:kelvor>
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DFOLDER=${CMAKE_BINARY_DIR}/full-disk
            -DWINDOWS=ON -P ${PROJECT_SOURCE_DIR}/cmake/full_disk_test.cmake)
  set_tests_properties(full_disk PROPERTIES
                       SKIP_REGULAR_EXPRESSION "skipped: " TIMEOUT 120 ${wine_fixture})
endif()

# The Windows cases that name the serial port (AUX, COM1), with wine's COM1 on an idle
# pseudo-terminal rather than on a port of this machine (tools/with-idle-serial-port).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  add_test(NAME windows_devices
    COMMAND ${PROJECT_SOURCE_DIR}/tools/with-idle-serial-port ${KELVOR_WINE_PREFIX}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kelvor_tests>
            --gtest_filter=WindowsDevices.*)
  set_tests_properties(windows_devices PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED wine
                       SKIP_REGULAR_EXPRESSION "skipped: "
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  # Ctrl-C during a run removes the new batch file: wine passes SIGINT on as Ctrl-C.
  add_test(NAME windows_interrupt
    COMMAND ${PROJECT_SOURCE_DIR}/tests/interrupt_test.sh ${CMAKE_BINARY_DIR}/interrupt
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:kelvor>)
  set_tests_properties(windows_interrupt PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED wine)
endif()

# The Windows code-page tests again under each OEM code page that wine takes from a locale:
# 437, 850, 866 and 932 (double-byte), from locales built into the build folder first;
# without localedef or the locale sources (Debian's locales package) they are skipped.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(KELVOR_LOCALEDEF localedef)
  foreach(locale_code_page en_US:437 de_DE:850 ru_RU:866 ja_JP:932)
    string(REPLACE ":" ";" locale_code_page ${locale_code_page})
    list(GET locale_code_page 0 locale)
    list(GET locale_code_page 1 code_page)
    set(in_locale -DLOCALE=${locale} -DLOCALE_DIR=${CMAKE_BINARY_DIR}/locales)
    add_test(NAME locale_${locale}
      COMMAND ${CMAKE_COMMAND} ${in_locale} "-DLOCALEDEF=${KELVOR_LOCALEDEF}"
              -P ${PROJECT_SOURCE_DIR}/cmake/code_page_tests.cmake)
    add_test(NAME code_page_${code_page}
      COMMAND ${CMAKE_COMMAND} ${in_locale} -DCODE_PAGE=${code_page}
              -DTESTS=$<TARGET_FILE:kelvor_tests> "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
              -P ${PROJECT_SOURCE_DIR}/cmake/code_page_tests.cmake)
    set_tests_properties(locale_${locale} PROPERTIES FIXTURES_SETUP locale_${locale})
    set_tests_properties(locale_${locale} code_page_${code_page} PROPERTIES
                         SKIP_REGULAR_EXPRESSION "skipped: " TIMEOUT 120)
    set_tests_properties(code_page_${code_page} PROPERTIES
                         FIXTURES_REQUIRED "locale_${locale};wine")
  endforeach()
endif()

if(CMAKE_CROSSCOMPILING)
  return()
endif()

find_program(KELVOR_MANDOC mandoc)
if(KELVOR_MANDOC)
  add_test(NAME man_page
    COMMAND ${KELVOR_MANDOC} -T lint -W warning ${PROJECT_SOURCE_DIR}/man/kelvor.1)
endif()

# The batch files in wine's cmd, in a wine prefix of their own in the build folder (made on
# the first run, 700 MB, then kept), and in DOSBox; each test says it is skipped, and why,
# when wine or DOSBox is not installed.
find_program(KELVOR_DOSBOX dosbox)
find_program(KELVOR_TIMEOUT timeout REQUIRED)
add_executable(kelvor_batch_tests tests/batch_run_test.cpp)
target_link_libraries(kelvor_batch_tests PRIVATE kelvor_testing GTest::gtest_main)
target_compile_definitions(kelvor_batch_tests PRIVATE
  KELVOR_WINE="$<$<BOOL:${KELVOR_WINE}>:${PROJECT_SOURCE_DIR}/tools/wine-in-prefix>"
  KELVOR_WINE_PREFIX="${KELVOR_WINE_PREFIX}"
  KELVOR_DOSBOX="$<$<BOOL:${KELVOR_DOSBOX}>:${KELVOR_DOSBOX}>"
  KELVOR_TIMEOUT="${KELVOR_TIMEOUT}")
gtest_discover_tests(kelvor_batch_tests DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine)
