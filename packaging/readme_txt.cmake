# Writes the readme of the Windows zip or the DOS zip from the manual page INPUT, rendered by
# MANDOC, for SYSTEM (Windows or DOS):
#   cmake -DMANDOC=mandoc -DINPUT=man/kelvor.1 -DOUTPUT=README.txt -DSYSTEM=Windows \
#         [-DICONV=iconv] -P readme_txt.cmake
# The page chooses its parts for Windows when its register windows is 1, and for DOS when
# dos is 1 too: the lines ".nr windows 0" and ".nr dos 0" are set so before rendering, with
# SYSTEM in the footer. The text has CR LF line ends. mandoc's overstrikes for bold and
# underlined letters (a letter or '_', a backspace, the letter) are left out, and the
# typographic characters it puts in (quotes, dashes, angle brackets, spaces that do not
# break) become their ASCII forms, so that commands copied from the text work in cmd and
# DOS. For Windows it is UTF-8; for DOS it is in code page 437 (converted by ICONV), with
# lines of at most 79 characters, which a DOS screen shows whole.
file(READ ${INPUT} page)
if(SYSTEM STREQUAL "DOS")
  set(registers windows dos)
else()
  set(registers windows)
endif()
foreach(register ${registers})
  string(REGEX MATCHALL "(^|\n)\\.nr ${register} 0\n" switches "${page}")
  list(LENGTH switches count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR
            "${INPUT} must set the register ${register} once, with a line \".nr ${register} 0\"")
  endif()
  string(REPLACE "\n.nr ${register} 0\n" "\n.nr ${register} 1\n" page "${page}")
endforeach()
file(WRITE ${OUTPUT}.1 "${page}")
execute_process(COMMAND ${MANDOC} -T utf8 -O width=78 -I os=${SYSTEM} ${OUTPUT}.1
                RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
file(REMOVE ${OUTPUT}.1)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MANDOC} -T utf8 ${INPUT} failed (status ${status}):\n${errors}")
endif()

string(ASCII 8 backspace)
string(REPLACE "_${backspace}" "" text "${text}")  # underlined
# Typographic characters, as UTF-8 bytes, and what they become.
# Quotes; a hyphen, dashes, minus; angle brackets; a space that does not break.
foreach(pair "226 128 152:'" "226 128 153:'" "226 128 156:\"" "226 128 157:\""
             "226 128 144:-" "226 128 147:-" "226 128 148:-" "226 136 146:-"
             "226 159 168:<" "226 159 169:>"
             "194 160: ")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 codes)
  list(GET pair 1 ascii)
  separate_arguments(codes)
  string(ASCII ${codes} character)
  string(REPLACE "${character}" "${ascii}" text "${text}")
endforeach()
# Bold: a character, a backspace, the character again; a character of several bytes is a
# lead byte (C0 to F7) and its continuation bytes (80 to BF).
string(ASCII 192 lead_first)
string(ASCII 247 lead_last)
string(ASCII 128 continuation_first)
string(ASCII 191 continuation_last)
string(REGEX REPLACE
       "[${lead_first}-${lead_last}][${continuation_first}-${continuation_last}]*${backspace}"
       "" text "${text}")
string(REGEX REPLACE ".${backspace}" "" text "${text}")
if(text MATCHES "${backspace}")
  message(FATAL_ERROR "an overstrike is left in the rendering of ${INPUT}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
if(NOT SYSTEM STREQUAL "DOS")
  file(WRITE ${OUTPUT} "${text}")
  return()
endif()
file(WRITE ${OUTPUT}.utf8 "${text}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP437 INPUT_FILE ${OUTPUT}.utf8 OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
file(REMOVE ${OUTPUT}.utf8)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${ICONV} could not write the DOS readme in code page 437:\n${errors}")
endif()
file(STRINGS ${OUTPUT} lines)  # a byte is a character in code page 437
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)  # the CR that ends it, and 79 characters
    message(FATAL_ERROR "a line of the DOS readme is longer than 79 characters:\n${line}")
  endif()
endforeach()
