# Writes OUTPUT as DOS text, every line ending in CR LF, from INPUT, a text file with LF line
# ends.
file(READ ${INPUT} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
