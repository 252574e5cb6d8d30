# Prints each test that the last ctest run in the build folder skipped, with the reason the
# test gave, from ctest's log LOG (Testing/Temporary/LastTest.log): ctest itself shows only
# "***Skipped". The test workflows run it as their last step:
#   cmake -DLOG=build/dev/Testing/Temporary/LastTest.log -P cmake/skipped_tests.cmake
# A GoogleTest test gives its reason on the lines after "<file>:<line>: Skipped"; a script
# test says "skipped: <reason>".
if(NOT EXISTS "${LOG}")
  message("No test has run in this build folder yet.")
  return()
endif()
file(READ "${LOG}" log)
# One list item a line: the semicolons of the text are kept apart first.
string(REPLACE ";" "<semicolon>" log "${log}")
string(REPLACE "\n" ";" lines "${log}")

set(test "")
set(reason "")
set(in_reason OFF)
set(skipped "")
foreach(line IN LISTS lines)
  string(REPLACE "<semicolon>" ";" line "${line}")
  if(line MATCHES "^[0-9]+/[0-9]+ Test: (.*)$")
    set(test "${CMAKE_MATCH_1}")
    set(reason "")
    set(in_reason OFF)
  elseif(line MATCHES ": Skipped$")
    set(in_reason ON)
  elseif(in_reason AND line MATCHES "^\\[  SKIPPED \\]")
    set(in_reason OFF)
  elseif(in_reason AND NOT line STREQUAL "")
    string(APPEND reason " ${line}")
  elseif(line MATCHES "skipped: (.*)$")
    string(APPEND reason " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Skip regular expression found in output")
    string(STRIP "${reason}" reason)
    if(reason STREQUAL "")
      set(reason "(no reason given)")
    endif()
    string(APPEND skipped "  ${test}: ${reason}\n")
  endif()
endforeach()

if(skipped STREQUAL "")
  message("No test was skipped.")
else()
  message("Tests skipped, and why:\n${skipped}")
endif()
