# The batch file written in awk, in one pass, for the generated scenes (short lines, a
# template that ends with a line end, a name without a folder): the quickest way a user
# could script the same job, kept here to measure the program against.
#   awk -v name=scene -v tpl=scene.tpl -v bat=scene.bat [-v start=0 -v end=10] \
#       [-v step=1] -f render.awk scene.vue
BEGIN { lo = 32767; hi = -32767 }
/^frame/ { n = $2 + 0; if (n < lo) lo = n; if (n > hi) hi = n }
END {
  if (start == "") start = lo
  if (end == "") end = hi
  if (step < 1) step = 1
  digits = length(end "")
  RS = "\001"  # no such byte in the template: one record holds it all
  getline text < tpl
  gsub(/\r/, "", text)
  gsub(/\n/, "\r\n", text)
  gsub(/\$#/, substr(name, 1, 8 - digits) "#", text)
  gsub(/\$/, name, text)
  format = "%0" digits "d"
  if (length(text) > 4096) {  # mawk: gsub is the quicker way for a long copy,
    for (f = start; f <= end; f += step) {
      copy = text
      gsub(/#/, sprintf(format, f), copy)
      printf "%s", copy > bat
    }
    exit
  }
  parts = split(text, part, "#")  # concatenation for a short one
  for (f = start; f <= end; f += step) {
    number = sprintf(format, f)
    copy = part[1]
    for (i = 2; i <= parts; i++) copy = copy number part[i]
    printf "%s", copy > bat
  }
}
