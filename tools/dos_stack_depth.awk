# Reads the call graphs GCC writes with -fcallgraph-info=su (a .ci file per object) and
# prints the most stack that a run of the DOS program can take: the deepest chain of calls
# from main, each function's frame as GCC gives it, plus the deepest chain that Ctrl-C
# can start (its handler runs on the program's stack, at any DOS call). A call through a
# pointer counts as a call to the deepest function that is never called by name. Ends with
# status 1 when that and RESERVE bytes (for the interrupts that come while it runs) are more
# than LIMIT bytes, or when a function calls itself.
#   awk -v limit=BYTES -v reserve=BYTES -v handler=NAME -f dos_stack_depth.awk FILE.ci...
function quoted(line, key,   at, rest) {
  at = index(line, key ": \"")
  if (at == 0) return ""
  rest = substr(line, at + length(key) + 3)
  return substr(rest, 1, index(rest, "\"") - 1)
}
function depth(name,   i, n, callees, most, d) {
  if (name in known) return known[name]
  if (name in visiting) {
    print "dos_stack_depth: " name " calls itself: its stack has no bound" > "/dev/stderr"
    failed = 1
    return 0
  }
  visiting[name] = 1
  most = 0
  n = split(calls[name], callees, SUBSEP)
  for (i = 2; i <= n; i++) {
    d = callees[i] == "__indirect_call" ? indirect : depth(callees[i])
    if (d > most) { most = d; deepest[name] = callees[i] }
  }
  delete visiting[name]
  known[name] = frame[name] + most
  return known[name]
}
/^node:/ {
  name = quoted($0, "title")
  label = quoted($0, "label")
  if (match(label, /[0-9]+ bytes/)) {
    frame[name] = substr(label, RSTART, RLENGTH - 6) + 0
    defined[name] = 1
  }
}
/^edge:/ {
  from = quoted($0, "sourcename")
  to = quoted($0, "targetname")
  calls[from] = calls[from] SUBSEP to
  called[to] = 1
}
END {
  indirect = 0
  for (name in defined)
    if (!(name in called) && name != "main" && name !~ handler) {
      d = depth(name)
      if (d > indirect) indirect = d
    }
  total = depth("main")
  for (name in defined)
    if (name ~ handler && depth(name) > interrupted) interrupted = depth(name)
  printf "stack: %d bytes from main, %d more for Ctrl-C, %d for interrupts, of %d\n", total,
         interrupted, reserve, limit
  path = "main"
  for (name = "main"; name in deepest; name = deepest[name]) path = path " > " deepest[name]
  print "deepest: " path
  if (total + interrupted + reserve > limit) failed = 1
  exit failed
}
