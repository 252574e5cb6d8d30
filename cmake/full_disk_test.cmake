# A run that fills the disk fails, and leaves the batch file it was to replace as it was and
# no other file: the scene is laid out on a tmpfs of 64 KiB mounted at FOLDER, where the
# batch file cannot be written whole. Then a batch file with a second name, which is copied
# into, on a disk that holds the new file but not its copy too: the run fails, and the new
# file is kept whole and named. Mounting needs root; without it the test prints
# "skipped: " and why, which ctest reports as the test skipped.
#   -DPROGRAM=path -DEMULATOR=wine... -DFOLDER=dir -DWINDOWS=ON|OFF
# On Windows standard output and standard error end their lines with CR LF, and the cause
# is in wine's English words.

function(unmount)
  execute_process(COMMAND umount ${FOLDER} RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
endfunction()

function(fail message)
  unmount()
  message(FATAL_ERROR "${message}")
endfunction()

if(WINDOWS)
  set(LINE_END "\r\n")
  set(DISK_FULL "Disk full")
else()
  set(LINE_END "\n")
  set(DISK_FULL "No space left on device")
endif()

unmount()  # left mounted by a run that was stopped
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND mount -t tmpfs -o size=64k,mode=0700 kelvor-full-disk ${FOLDER}
                RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  string(STRIP "${why}" why)
  message("skipped: no tmpfs could be mounted at ${FOLDER} (${why})")
  return()
endif()

# 2001 frames of about 80 bytes each: more than twice as much as the disk holds.
set(old_batch "@echo the batch file of an earlier run\r\n")
file(WRITE ${FOLDER}/ruby.vue "frame 0\r\nframe 2000\r\n")
file(WRITE ${FOLDER}/ruby.tpl "render $.vue # $#.tga with the settings of this scene, frame #\r\n")
file(WRITE ${FOLDER}/ruby.bat "${old_batch}")
# Standard output and standard error go to files beside the folder: the texts that
# execute_process gives lose their CRs.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ruby WORKING_DIRECTORY ${FOLDER} TIMEOUT 60
                RESULT_VARIABLE status OUTPUT_FILE ${FOLDER}.stdout ERROR_FILE ${FOLDER}.stderr)
file(READ ${FOLDER}.stdout output_bytes HEX)
file(READ ${FOLDER}.stderr errors_bytes HEX)
file(READ ${FOLDER}.stdout output)
file(READ ${FOLDER}.stderr errors)
file(REMOVE ${FOLDER}.stdout ${FOLDER}.stderr)

set(expected_output "${LINE_END}${LINE_END}VELKARO Animation Utility${LINE_END}${LINE_END}")
string(APPEND expected_output "Generating frames 0 through 2000${LINE_END}"
       "Output to: ruby.bat${LINE_END}"
       "${LINE_END}Unable to write output file 'ruby.bat'${LINE_END}")
set(expected_errors "kelvor: ruby.bat: ${DISK_FULL}${LINE_END}")
file(READ ${FOLDER}/ruby.bat batch HEX)
string(HEX "${old_batch}" old_batch)
file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT names)
string(HEX "${expected_output}" expected_output_bytes)
string(HEX "${expected_errors}" expected_errors_bytes)
if(NOT status EQUAL 1)
  fail("the run ended with status ${status}, not 1:\n${output}${errors}")
elseif(NOT output_bytes STREQUAL expected_output_bytes)
  fail("standard output was\n${output_bytes}\nnot\n${expected_output_bytes}\n(${output})")
elseif(NOT errors_bytes STREQUAL expected_errors_bytes)
  fail("standard error was\n${errors_bytes}\nnot\n${expected_errors_bytes}\n(${errors})")
elseif(NOT batch STREQUAL old_batch)
  fail("the batch file of the earlier run was changed: ${batch}")
elseif(NOT names STREQUAL "ruby.bat;ruby.tpl;ruby.vue")
  fail("the run left these files: ${names}")
endif()

# 600 copies of 65 bytes, 39 KB: the new file fits, its copy into the old one does not.
file(REMOVE ${FOLDER}/ruby.bat)
file(WRITE ${FOLDER}/ruby.vue "frame 0\r\nframe 599\r\n")
string(REPEAT "x" 60 padding)
file(WRITE ${FOLDER}/ruby.tpl "${padding}#\r\n")
file(WRITE ${FOLDER}/ruby.bat "${old_batch}")
file(CREATE_LINK ${FOLDER}/ruby.bat ${FOLDER}/other.bat RESULT linked)
if(NOT linked EQUAL 0)
  fail("no second name for the batch file: ${linked}")
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ruby WORKING_DIRECTORY ${FOLDER} TIMEOUT 60
                RESULT_VARIABLE status OUTPUT_FILE ${FOLDER}.stdout ERROR_FILE ${FOLDER}.stderr)
file(READ ${FOLDER}.stderr errors)
file(READ ${FOLDER}.stderr errors_bytes HEX)
file(REMOVE ${FOLDER}.stdout ${FOLDER}.stderr)
file(GLOB kept RELATIVE ${FOLDER} ${FOLDER}/ruby.bat.kelvor-*-1.tmp)
set(batch "")
foreach(frame RANGE 599)
  string(LENGTH "${frame}" digits)
  math(EXPR zeros "3 - ${digits}")
  string(REPEAT "0" ${zeros} zeros)
  string(APPEND batch "${padding}${zeros}${frame}\r\n")
endforeach()
list(LENGTH kept kept_count)
if(NOT status EQUAL 1)
  fail("the run whose copy fills the disk ended with status ${status}, not 1:\n${errors}")
elseif(NOT kept_count EQUAL 1)
  fail("the run whose copy fills the disk did not keep its new file: ${kept}")
endif()
set(expected_errors "kelvor: ruby.bat: ${DISK_FULL}; the whole batch file is in ${kept}${LINE_END}")
string(HEX "${expected_errors}" expected_errors_bytes)
file(READ ${FOLDER}/${kept} kept_bytes HEX)
string(HEX "${batch}" batch)
if(NOT errors_bytes STREQUAL expected_errors_bytes)
  fail("standard error was\n${errors_bytes}\nnot\n${expected_errors_bytes}\n(${errors})")
elseif(NOT kept_bytes STREQUAL batch)
  fail("the kept file does not hold the whole batch file")
endif()
unmount()
