# Installs the build in BUILD_DIR into a new prefix, checks that PROGRAM and DOC are in
# place, and runs the installed program (through EMULATOR, when set): without arguments it
# prints its usage and ends with status 1; on a tiny scene it writes the batch file.
string(RANDOM LENGTH 8 tag)
set(prefix ${BUILD_DIR}/install-test-${tag})
set(scene ${prefix}/scene)

function(fail message)
  file(REMOVE_RECURSE ${prefix})
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${log}")
endif()
foreach(file ${PROGRAM} ${DOC})
  if(NOT EXISTS ${prefix}/${file})
    fail("${file} was not installed")
  endif()
endforeach()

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
