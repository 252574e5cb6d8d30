# Writes README.txt for the Windows zip from the manual page INPUT, rendered by MANDOC:
#   cmake -DMANDOC=mandoc -DINPUT=man/kelvor.1 -DOUTPUT=README.txt -P readme_txt.cmake
# The page chooses its parts for Windows when its register windows is 1: the line
# ".nr windows 0" is set to 1 before rendering, with Windows as the system in the footer.
# The text is UTF-8 with CR LF line ends. mandoc's overstrikes for bold and underlined
# letters (a letter or '_', a backspace, the letter) are left out, and the typographic
# characters it puts in (quotes, dashes, angle brackets, spaces that do not break) become
# their ASCII forms, so that commands copied from the text work in cmd.
file(READ ${INPUT} page)
string(REGEX MATCHALL "(^|\n)\\.nr windows 0\n" switches "${page}")
list(LENGTH switches count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${INPUT} must set the register windows once, with a line \".nr windows 0\"")
endif()
string(REPLACE "\n.nr windows 0\n" "\n.nr windows 1\n" page "${page}")
string(REGEX REPLACE "^\\.nr windows 0\n" ".nr windows 1\n" page "${page}")
file(WRITE ${OUTPUT}.1 "${page}")
execute_process(COMMAND ${MANDOC} -T utf8 -I os=Windows ${OUTPUT}.1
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
file(WRITE ${OUTPUT} "${text}")
