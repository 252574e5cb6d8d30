# Installs the build in BUILD_DIR into a new prefix and checks the installed files against
# the sources in SOURCE_DIR: on Linux (DOC_DIR set) the manual page MAN_PAGE and the
# changelog compressed with gzip -9n, the copyright file and the example scene; on Windows
# (WINDOWS_DOCS set) README.txt and LICENSE.txt as DOS text, and the example scene. Then runs
# the installed PROGRAM (through EMULATOR, when set): without arguments it prints its usage
# and ends with status
# 1; on a tiny scene it writes the batch file.
string(RANDOM LENGTH 8 tag)
set(prefix ${BUILD_DIR}/install-test-${tag})
set(scene ${prefix}/scene)

function(fail message)
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "${message}")
endfunction()

function(expect_installed file)
  if(NOT EXISTS ${prefix}/${file})
    fail("${file} was not installed")
  endif()
endfunction()

# The installed file holds the bytes of the source file.
function(expect_copy installed source)
  expect_installed(${installed})
  file(SHA256 ${prefix}/${installed} got)
  file(SHA256 ${SOURCE_DIR}/${source} want)
  if(NOT got STREQUAL want)
    fail("${installed} is not a copy of ${source}")
  endif()
endfunction()

# The installed file is the source file compressed by gzip -9n: a header with no file name
# and no time stamp that says the best compression was used.
function(expect_gzip installed source)
  expect_installed(${installed})
  file(READ ${prefix}/${installed} header LIMIT 10 HEX)
  # gzip magic, deflate, no flags, time stamp 0, best compression (the last byte is the OS)
  if(NOT header MATCHES "^1f8b08000000000002")
    fail("${installed} was not compressed by gzip -9n: header ${header}")
  endif()
  execute_process(COMMAND gzip -dc ${prefix}/${installed} OUTPUT_FILE ${prefix}/unpacked
                  RESULT_VARIABLE status)
  file(SHA256 ${prefix}/unpacked got)
  file(SHA256 ${SOURCE_DIR}/${source} want)
  if(NOT status EQUAL 0 OR NOT got STREQUAL want)
    fail("${installed} does not unpack to ${source} (gzip status ${status})")
  endif()
endfunction()

# The installed file holds the source file's text with CR LF line ends.
function(expect_dos_copy installed source)
  expect_installed(${installed})
  file(READ ${SOURCE_DIR}/${source} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  string(HEX "${text}" want)
  file(READ ${prefix}/${installed} got HEX)  # HEX: a plain read would drop the CRs
  if(NOT got STREQUAL want)
    fail("${installed} is not ${source} with CR LF line ends")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${log}")
endif()
expect_installed(${PROGRAM})
if(DOC_DIR)
  expect_gzip(${MAN_PAGE} man/kelvor.1)
  expect_gzip(${DOC_DIR}/changelog.gz packaging/changelog)
  expect_copy(${DOC_DIR}/copyright packaging/copyright)
  expect_copy(${DOC_DIR}/examples/ruby.vue examples/ruby.vue)
  expect_copy(${DOC_DIR}/examples/ruby.tpl examples/ruby.tpl)
  expect_copy(${DOC_DIR}/examples/ani.tpl examples/ani.tpl)
endif()
if(WINDOWS_DOCS)
  expect_dos_copy(LICENSE.txt LICENSE)
  expect_copy(examples/ruby.vue examples/ruby.vue)
  expect_copy(examples/ruby.tpl examples/ruby.tpl)
  expect_copy(examples/ani.tpl examples/ani.tpl)
  # The manual page as plain DOS text for Windows: a NAME heading, no backspace (no
  # overstrikes left), and every line feed after a CR, which a plain read drops, so the
  # bytes are checked, written " xx" each so that a match falls on whole bytes. The text is
  # UTF-8: the example of $# keeps its four e-acute (c3 a9), and no typographic character
  # is left (each of those begins with e2, as a space that does not break with c2 a0), so
  # that commands copied from it work in cmd. The parts for Windows are chosen: how to
  # start from the unzipped folder, Windows in the footer, nothing of Linux; and every command
  # printed runs from the examples folder, where the text has the reader go.
  expect_installed(README.txt)
  file(READ ${prefix}/README.txt readme)
  file(READ ${prefix}/README.txt bytes HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
  string(REPLACE " 0d 0a" "" bare_line_feeds "${bytes}")
  string(ASCII 8 backspace)
  set(problems "")
  if(NOT readme MATCHES "(^|\n)NAME\r?\n" OR readme MATCHES "${backspace}"
     OR bare_line_feeds MATCHES " 0a")
    string(APPEND problems " not plain DOS text;")
  endif()
  if(NOT bytes MATCHES " c3 a9 c3 a9 c3 a9 c3 a9" OR bytes MATCHES " e2 " OR bytes MATCHES " c2 a0")
    string(APPEND problems " not UTF-8 with ASCII punctuation;")
  endif()
  foreach(linux_only "Linux" "Debian" "/usr/share" "/home" "wine")
    if(readme MATCHES "${linux_only}")
      string(APPEND problems " holds ${linux_only};")
    endif()
  endforeach()
  if(NOT readme MATCHES "\n +cd examples\r?\n"
     OR NOT readme MATCHES "\n +\\.\\.\\\\kelvor ruby -p2\r?\n"
     OR NOT readme MATCHES "\nWindows +[A-Z][a-z]+ [0-9]+, [0-9]+ +Windows\r?\n$")
    string(APPEND problems " not the parts for Windows;")
  endif()
  # The commands are typed in the examples folder, where kelvor.exe is ..\kelvor.
  if(readme MATCHES "\n *kelvor ruby -")
    string(APPEND problems " a command that does not run from the examples folder;")
  endif()
  if(problems)
    fail("README.txt:${problems}\n${readme}")
  endif()
endif()

execute_process(COMMAND ${EMULATOR} ${prefix}/${PROGRAM}
                RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "Usage: kelvor inputfile \\[options\\]")
  fail("without arguments: status ${status}, output:\n${output}")
endif()

file(MAKE_DIRECTORY ${scene})
file(WRITE ${scene}/tiny.tpl "copy $#.tga #\n")
execute_process(COMMAND ${EMULATOR} ${prefix}/${PROGRAM} tiny -s1 -e2
                WORKING_DIRECTORY ${scene} RESULT_VARIABLE status OUTPUT_VARIABLE output)
file(READ ${scene}/tiny.bat batch HEX)  # HEX: a plain read would drop the CRs
string(HEX "copy tiny1.tga 1\r\ncopy tiny2.tga 2\r\n" expected)
if(NOT status EQUAL 0 OR NOT batch STREQUAL expected)
  fail("tiny scene: status ${status}, output:\n${output}\nbatch file:\n${batch}")
endif()
file(REMOVE_RECURSE ${prefix})
