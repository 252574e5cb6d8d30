#!/usr/bin/env bash
# Times the program against the floor (the job done by plain tools) and against the same
# job in awk, on generated scenes in a tmpfs folder. A job's floor is the scan and the
# write as plain tools: grep -c over the animation, then cat of the expected batch file.
# The scan of a large animation is timed apart, against the read and the line count
# (wc -l) and against grep -c '^frame' beside it. The typical job is timed 40 times in a
# row against 40 runs of /bin/true, the cost of starting a process. Runs alternate, ratios
# are taken pair by pair, and the tables show medians; every output is checked byte for
# byte. The program before a change, when given, runs just before the program in odd rounds
# and just after it in even ones: a run right after another can be slower (a tenth, seen on
# tmpfs), and that must not fall on one side.
#   bench/run.sh [RUNS]          RUNS per scenario, 15 by default
# KELVOR=path/to/kelvor skips the release build; BENCH_DIR sets the scene folder;
# KELVOR_BEFORE=path/to/another/kelvor times that program too, in the same rounds, so that
# a change is measured against the program before it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
dir=${BENCH_DIR:-/dev/shm/kelvor-bench}
if [[ -z ${KELVOR:-} ]]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
  KELVOR=$root/build/release/kelvor
fi
before=${KELVOR_BEFORE:-}
export LC_ALL=C
if [[ ! -x /usr/bin/time ]]; then  # peak memory comes from GNU time
  echo "bench/run.sh needs GNU time for the peak memory: apt-get install time" >&2
  exit 1
fi
mkdir -p "$dir"
cd "$dir"

# make_scene NAME FRAMES OBJECTS TEMPLATE_BYTES [LINE_WIDTH]: the scene's files, made again
# only when their recipe changed.
make_scene() {
  local name=$1 frames=$2 objects=$3 template=$4 width=${5:-0}
  local stamp="$frames $objects $template $width $(cksum <"$root/bench/make_scene.awk")"
  if [[ ! -f $name.stamp || $(<"$name.stamp") != "$stamp" ]]; then
    awk -v "name=$name" -v "frames=$frames" -v "objects=$objects" -v "template=$template" \
        -v "width=$width" -f "$root/bench/make_scene.awk"
    echo "$stamp" >"$name.stamp"
  fi
}

# The awk functions the tables share: the median of a[1..n], and a[] sorted.
awk_median='
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function quartile(a, n, q) { median(a, n); return a[int((n - 1) * q + 1.5)] }'

# timed VAR COMMAND...: runs COMMAND and sets VAR to the microseconds it took.
timed() {
  local -n elapsed=$1
  shift
  local start=${EPOCHREALTIME/./}
  "$@"
  elapsed=$((${EPOCHREALTIME/./} - start))
}

# timed_before ROUND WHEN VAR COMMAND...: times COMMAND, which runs the program before the
# change, into VAR when there is such a program and this is its turn in round ROUND: WHEN
# is "first" (before the program, in odd rounds) or "second" (right after it, in even
# rounds). The two programs thus always run one after the other, in turns.
timed_before() {
  local round=$1 when=$2
  [[ -n $before ]] || return 0
  if { [[ $when == first ]] && ((round % 2 == 1)); } ||
     { [[ $when == second ]] && ((round % 2 == 0)); }; then
    timed "$3" "${@:4}"
  fi
}

# median_row NAME PEAK BYTES < TIMES: one row of the job table from lines of times in
# microseconds (the program, the floor, awk, and the program before the change when there
# is one).
median_row() {
  awk -v name="$1" -v peak="$2" -v bytes="$3" "$awk_median"'
    { n++; p[n] = $1 / 1e6; f[n] = $2 / 1e6; s[n] = $3 / 1e6
      pf[n] = p[n] / f[n]; ps[n] = p[n] / s[n]
      if (NF > 3) { b[n] = $4 / 1e6; bf[n] = b[n] / f[n]; pb[n] = p[n] / b[n] } }
    END {
      printf "%-14s %9.1f %9.1f %9.1f %10.2f %10.3f %9.1f %9d", name, median(p, n) * 1000,
             median(f, n) * 1000, median(s, n) * 1000, median(pf, n), median(ps, n), bytes / 1e6,
             peak
      if (NF > 3)
        printf " %9.1f %10.2f  %.3f (%.3f-%.3f)", median(b, n) * 1000, median(bf, n), median(pb, n),
               quartile(pb, n, 0.25), quartile(pb, n, 0.75)
      printf "\n"
    }'
}

# scenario NAME FRAMES OBJECTS TEMPLATE_BYTES [FIRST LAST]
scenario() {
  local name=$1 frames=$2 objects=$3 template=$4 first=${5:-} last=${6:-}
  local range=() awk_range=()
  [[ -n $first ]] && range=("-s$first" "-e$last") && awk_range=(-v "start=$first" -v "end=$last")
  make_scene "$name" "$frames" "$objects" "$template"
  local scripted=(awk -v "name=$name" -v "tpl=$name.tpl" -v "bat=$name.awk.bat" "${awk_range[@]}"
                  -f "$root/bench/render.awk" "$name.vue")
  "${scripted[@]}"
  cp "$name.awk.bat" "$name.expected"

  local program floor scripted_us before_us=
  : >"$name.times"
  for ((i = 0; i <= runs; i++)); do  # round 0 warms the cache and is not counted
    timed_before "$i" first before_us \
      run_quietly "$before" "$name" "${range[@]}" -o"$name.before.bat"
    timed program run_quietly "$KELVOR" "$name" "${range[@]}"
    timed_before "$i" second before_us \
      run_quietly "$before" "$name" "${range[@]}" -o"$name.before.bat"
    timed floor floor_job "$name"
    timed scripted_us "${scripted[@]}"
    ((i > 0)) && echo "$program $floor $scripted_us $before_us" >>"$name.times"
  done
  check_outputs "$name" bat floor.bat awk.bat
  local peak
  peak=$(/usr/bin/time -f %M "$KELVOR" "$name" "${range[@]}" 2>&1 >/dev/null)
  local bytes
  bytes=$(stat -c %s "$name.expected")
  median_row "$name" "$peak" "$bytes" <"$name.times"
}

# run_quietly COMMAND...: COMMAND with its standard output thrown away.
run_quietly() { "$@" >/dev/null; }

# floor_job NAME: the job as plain tools do it: the scan as a count, the write as a copy.
floor_job() {
  count_frame_lines "$1"
  cat "$1.expected" >"$1.floor.bat"
}

# check_outputs NAME SUFFIX...: the batch files NAME.SUFFIX of the rounds, and the one of
# the program before the change, against the expected one.
check_outputs() {
  local name=$1 out
  shift
  for out in "$@" ${before:+before.bat}; do
    cmp -s "$name.$out" "$name.expected" ||
      { echo "$name.$out differs from the expected batch file" >&2; exit 1; }
  done
}

# loop COUNT COMMAND...: COMMAND run COUNT times, its standard output thrown away.
loop() {
  local k
  for ((k = 0; k < $1; k++)); do "${@:2}" >/dev/null; done
}

# typical_job NAME: a job of the usual size run 40 times in a shell loop, against 40 runs
# of /bin/true (the floor: starting a process) and 40 of the awk program, so that
# starting the program counts as much as its work.
typical_job() {
  local name=$1 loops=40
  make_scene "$name" 300 4 1024
  local scripted=(awk -v "name=$name" -v "tpl=$name.tpl" -v "bat=$name.awk.bat"
                  -f "$root/bench/render.awk" "$name.vue")
  local program floor scripted_us before_us=
  : >"$name.times"
  for ((i = 0; i <= runs; i++)); do
    timed_before "$i" first before_us loop "$loops" "$before" "$name" -o"$name.before.bat"
    timed program loop "$loops" "$KELVOR" "$name"
    timed_before "$i" second before_us loop "$loops" "$before" "$name" -o"$name.before.bat"
    timed floor loop "$loops" /bin/true "$name"
    timed scripted_us loop "$loops" "${scripted[@]}"
    ((i > 0)) && echo "$program $floor $scripted_us $before_us" >>"$name.times"
  done
  cp "$name.awk.bat" "$name.expected"
  check_outputs "$name" bat
  local peak
  peak=$(/usr/bin/time -f %M "$KELVOR" "$name" 2>&1 >/dev/null)
  median_row "$name x$loops" "$peak" "$(stat -c %s "$name.bat")" <"$name.times"
}

# scan_row NAME < TIMES: one row of the scan table from lines of times in microseconds (the
# program, wc -l, grep -c, awk, and the program before the change when there is one):
# medians, and the ratios' median with their middle half (first to third quartile) and
# their range.
scan_row() {
  awk -v name="$1" "$awk_median"'
    function spread(a, n) { return sprintf("%.2f (%.2f-%.2f, %.2f-%.2f)", median(a, n),
                                           quartile(a, n, 0.25), quartile(a, n, 0.75), a[1], a[n]) }
    { n++; p[n] = $1 / 1e6; w[n] = $2 / 1e6; g[n] = $3 / 1e6; s[n] = $4 / 1e6
      pw[n] = p[n] / w[n]; pg[n] = p[n] / g[n]
      if (NF > 4) { b[n] = $5 / 1e6; bw[n] = b[n] / w[n]; bg[n] = b[n] / g[n] } }
    END {
      printf "%-14s %9.1f %9.1f %9.1f %9.1f  kelvor/wc %s  kelvor/grep %.2f\n", name,
             median(p, n) * 1000, median(w, n) * 1000, median(g, n) * 1000, median(s, n) * 1000,
             spread(pw, n), median(pg, n)
      if (NF > 4)
        printf "%-14s %9.1f %29s  before/wc %s  before/grep %.2f\n", "  before",
               median(b, n) * 1000, "", spread(bw, n), median(bg, n)
    }'
}

# count_lines NAME, count_frame_lines NAME: what the scan cannot do without, and grep's
# count of the lines that begin with "frame" (not into /dev/null: grep would stop at the
# first match).
count_lines() { wc -l <"$1.vue" >"$1.count"; }
count_frame_lines() { grep -c '^frame' "$1.vue" >"$1.count"; }

# scan_scenario NAME FRAMES OBJECTS LINE_WIDTH: a large animation of which the program
# reads every byte to find two frames, with -s0 -e10 so that it writes little.
scan_scenario() {
  local name=$1 frames=$2 objects=$3 width=$4
  make_scene "$name" "$frames" "$objects" 1024 "$width"
  local scripted=(awk -v "name=$name" -v "tpl=$name.tpl" -v "bat=$name.awk.bat" -v start=0 -v end=10
                  -f "$root/bench/render.awk" "$name.vue")
  "${scripted[@]}"
  cp "$name.awk.bat" "$name.expected"

  local program lines frame_lines scripted_us before_us=
  : >"$name.times"
  for ((i = 0; i <= runs; i++)); do
    timed_before "$i" first before_us run_quietly "$before" "$name" -s0 -e10 -o"$name.before.bat"
    timed program run_quietly "$KELVOR" "$name" -s0 -e10
    timed_before "$i" second before_us run_quietly "$before" "$name" -s0 -e10 -o"$name.before.bat"
    timed lines count_lines "$name"
    timed frame_lines count_frame_lines "$name"
    timed scripted_us "${scripted[@]}"
    ((i > 0)) && echo "$program $lines $frame_lines $scripted_us $before_us" >>"$name.times"
  done
  check_outputs "$name" bat awk.bat
  scan_row "$name" <"$name.times"
}

printf "%-14s %9s %9s %9s %10s %10s %9s %9s" scenario "kelvor ms" "floor ms" "awk ms" \
       "vs floor" "vs awk" "MB out" "peak KiB"
[[ -n $before ]] && printf " %9s %10s  %s" "before ms" "vs floor" "kelvor/before (middle half)"
printf "\n"
typical_job typical
scenario many-frames 32000 4 300
scenario big-template 500 4 262144
for frames in 1000 4000 16000 32000; do
  scenario "growth-$frames" "$frames" 4 1024
done
scenario large-template 50 4 $((2 * 1024 * 1024))
# A template whose copy does not fit in memory set aside for it is read for every frame.
scenario streamed 8 4 $((8 * 1024 * 1024))

printf "\nThe scan of a large animation, -s0 -e10: %s\n" \
  "the program against the read and the line count"
printf "%-14s %9s %9s %9s %9s  %s\n" scene "kelvor ms" "wc -l ms" "grep ms" "awk ms" \
       "ratios: median (middle half, range)"
# 32000 frames of 40 transform lines (about 125 bytes each, CR LF): 171 MB of short lines,
# where the work per line shows.
scan_scenario big-animation 32000 40 0
# 2000 frames of 40 transform lines of about 2 KB: 164 MB of lines cut in pieces.
scan_scenario long-lines 2000 40 2048
