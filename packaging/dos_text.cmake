# Writes OUTPUT as DOS text, every line ending in CR LF, from INPUT, a text file with LF line
# ends. With MANDOC set, INPUT is a manual page and OUTPUT its rendering as plain ASCII: the
# overstrikes that make bold and underlined letters (a character, a backspace, the letter)
# are left out.
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T ascii ${INPUT}
                  RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${MANDOC} -T ascii ${INPUT} failed (status ${status}):\n${errors}")
  endif()
  string(ASCII 8 backspace)
  string(REGEX REPLACE ".${backspace}" "" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
