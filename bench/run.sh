#!/usr/bin/env bash
# Times the program against the floor (the scan and the write as plain tools: grep -c over
# the animation, then cat of the expected batch file) and against the same job in awk, on
# generated scenes in a tmpfs folder; the typical job is timed 40 times in a row against
# 40 runs of /bin/true, the cost of starting a process. Runs alternate, ratios are taken
# pair by pair, and the table shows medians. Every output is checked byte for byte.
#   bench/run.sh [RUNS]          RUNS per scenario, 15 by default
# KELVOR=path/to/kelvor skips the release build; BENCH_DIR sets the scene folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
dir=${BENCH_DIR:-/dev/shm/kelvor-bench}
if [[ -z ${KELVOR:-} ]]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
  KELVOR=$root/build/release/kelvor
fi
export LC_ALL=C
if [[ ! -x /usr/bin/time ]]; then  # peak memory comes from GNU time
  echo "bench/run.sh needs GNU time for the peak memory: apt-get install time" >&2
  exit 1
fi
mkdir -p "$dir"
cd "$dir"

# make_scene NAME FRAMES OBJECTS TEMPLATE_BYTES: the scene's files, made again only when
# their recipe changed.
make_scene() {
  local name=$1 frames=$2 objects=$3 template=$4
  local stamp="$frames $objects $template $(cksum <"$root/bench/make_scene.awk")"
  if [[ ! -f $name.stamp || $(<"$name.stamp") != "$stamp" ]]; then
    awk -v "name=$name" -v "frames=$frames" -v "objects=$objects" -v "template=$template" \
        -f "$root/bench/make_scene.awk"
    echo "$stamp" >"$name.stamp"
  fi
}

# median_row NAME PEAK BYTES < TIMES: one row of the table from lines of four time stamps
# (before the program, after it, after the floor, after awk).
median_row() {
  awk -v name="$1" -v peak="$2" -v bytes="$3" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { n++; p[n] = $2 - $1; f[n] = $3 - $2; s[n] = $4 - $3; pf[n] = p[n] / f[n]; ps[n] = p[n] / s[n] }
    END {
      printf "%-14s %9.1f %9.1f %9.1f %10.2f %10.3f %9.1f %9d\n", name, median(p, n) * 1000,
             median(f, n) * 1000, median(s, n) * 1000, median(pf, n), median(ps, n), bytes / 1e6, peak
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

  : >"$name.times"
  for ((i = 0; i <= runs; i++)); do  # round 0 warms the cache and is not counted
    local t0=$EPOCHREALTIME
    "$KELVOR" "$name" "${range[@]}" >/dev/null
    local t1=$EPOCHREALTIME
    grep -c '^frame' "$name.vue" >"$name.count"  # not /dev/null: grep stops at the first match
    cat "$name.expected" >"$name.floor.bat"
    local t2=$EPOCHREALTIME
    "${scripted[@]}"
    local t3=$EPOCHREALTIME
    ((i > 0)) && echo "$t0 $t1 $t2 $t3" >>"$name.times"
  done
  for out in "$name.bat" "$name.floor.bat" "$name.awk.bat"; do
    cmp -s "$out" "$name.expected" || { echo "$out differs from the expected batch file" >&2; exit 1; }
  done
  local peak
  peak=$(/usr/bin/time -f %M "$KELVOR" "$name" "${range[@]}" 2>&1 >/dev/null)
  local bytes
  bytes=$(stat -c %s "$name.expected")
  median_row "$name" "$peak" "$bytes" <"$name.times"
}

# typical_job NAME: a job of the usual size run 40 times in a shell loop, against 40 runs
# of /bin/true (the floor: starting a process) and 40 of the awk program, so that
# starting the program counts as much as its work.
typical_job() {
  local name=$1 loops=40
  make_scene "$name" 300 4 1024
  local scripted=(awk -v "name=$name" -v "tpl=$name.tpl" -v "bat=$name.awk.bat" -f "$root/bench/render.awk" "$name.vue")
  : >"$name.times"
  for ((i = 0; i <= runs; i++)); do
    local t0=$EPOCHREALTIME
    for ((k = 0; k < loops; k++)); do "$KELVOR" "$name" >/dev/null; done
    local t1=$EPOCHREALTIME
    for ((k = 0; k < loops; k++)); do /bin/true "$name" >/dev/null; done
    local t2=$EPOCHREALTIME
    for ((k = 0; k < loops; k++)); do "${scripted[@]}"; done
    local t3=$EPOCHREALTIME
    ((i > 0)) && echo "$t0 $t1 $t2 $t3" >>"$name.times"
  done
  cmp -s "$name.bat" "$name.awk.bat" || { echo "$name.bat differs from the awk program's" >&2; exit 1; }
  local peak
  peak=$(/usr/bin/time -f %M "$KELVOR" "$name" 2>&1 >/dev/null)
  median_row "$name x$loops" "$peak" "$(stat -c %s "$name.bat")" <"$name.times"
}

printf "%-14s %9s %9s %9s %10s %10s %9s %9s\n" scenario "kelvor ms" "floor ms" "awk ms" \
       "vs floor" "vs awk" "MB out" "peak KiB"
typical_job typical
scenario many-frames 32000 4 300
scenario big-template 500 4 262144
# 32000 frames of 40 transform lines (about 125 bytes each, CR LF): 171 MB of short lines,
# where the per-line work of the scan shows.
scenario big-animation 32000 40 1024 0 10
for frames in 1000 4000 16000 32000; do
  scenario "growth-$frames" "$frames" 4 1024
done
scenario large-template 50 4 $((2 * 1024 * 1024))
# A template whose copy does not fit in memory set aside for it is read for every frame.
scenario streamed 8 4 $((8 * 1024 * 1024))
