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
  while ((getline line < tpl) > 0) { sub(/\r$/, "", line); text = text line "\r\n" }
  gsub(/\$#/, substr(name, 1, 8 - digits) "#", text)
  gsub(/\$/, name, text)
  parts = split(text, part, "#")
  format = "%0" digits "d"
  for (f = start; f <= end; f += step) {
    number = sprintf(format, f)
    copy = part[1]
    for (i = 2; i <= parts; i++) copy = copy number part[i]
    printf "%s", copy > bat
  }
}
