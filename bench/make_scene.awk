# Writes a generated scene: NAME.vue, an animation of FRAMES frames with OBJECTS moving
# objects, a camera and two lights, and NAME.tpl, a DOS batch template of at least
# TEMPLATE bytes full of '$', '#' and '$#'. Both with CR LF line ends. With WIDTH, every
# object's line goes on with more numbers up to WIDTH bytes.
#   awk -v name=DIR/scene -v frames=32000 -v objects=4 -v template=300 [-v width=2000] \
#       -f make_scene.awk
function num(x) { return sprintf("%.5f", x) }
BEGIN {
  vue = name ".vue"
  printf "\r\n" > vue
  for (f = 0; f < frames; f++) {
    printf "frame %d\r\n", f > vue
    for (o = 0; o < objects; o++) {
      a = (f + o * 7) / 100
      line = sprintf("transform \"Object%02d\" %s %s %s %s %s %s %s %s %s %s %s %s", o,
                     num(cos(a)), num(-sin(a)), num(0), num(sin(a)), num(cos(a)), num(0),
                     num(0), num(0), num(1),
                     num(o * 35.5 + f * 0.25), num(-o * 12.75), num(f % 90 - 45.125))
      for (k = 0; length(line) < width; k++) line = line " " num(sin(a + k))
      printf "%s\r\n", line > vue
    }
    printf "spotlight \"Light01\" -909.4925 1005.9252 0 -335.7399 -182.0046 0 " \
           "0.7333 0.7333 0.7333 1 9.25\r\n" > vue
    printf "spotlight \"Light02\" 351.3406 -1814.2559 0 123.9621 -237.3054 63.4363 " \
           "0.5529 0.5529 0.5529 3 7.5\r\n" > vue
    printf "camera %s %s -449.8637 0 -2.6717 -2.6534 0.75 192\r\n\r\n", \
           num(992 + f), num(-2008 + f / 3) > vue
  }
  close(vue)

  tpl = name ".tpl"
  block = "rem ---- scene $, frame # ----\r\n" \
          "if exist $#.tga goto done#\r\n" \
          "render $.vue /frame=# /out=$#.tga /log=$.log\r\n" \
          "copy $#.tga d:\\frames\\$#.tga > nul\r\n" \
          ":done#\r\n"
  for (size = 0; size < template; size += length(block)) printf "%s", block > tpl
  close(tpl)
}
