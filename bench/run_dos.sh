#!/usr/bin/env bash
# Times the DOS program in DOSBox against its floor: the typical job (300 frames, a 1 KiB
# template, about 420 KB written) run 40 times in one DOSBox session, against 40 runs of
# COPYFILE.COM, the project's own DOS program that only copies the same bytes (32 KiB reads
# and writes through DOS). Each session's time is taken less that of an empty session (DOSBox
# starting and ending), the three sessions run in turns round after round, and the table
# shows medians and the median of the ratios taken round by round. Every batch file written
# is checked byte for byte against the Linux build's.
#   bench/run_dos.sh [ROUNDS] [CYCLES]   ROUNDS 7 by default; CYCLES is DOSBox's cycles
#                                        setting, "max" by default ("fixed 100000", ...)
# KELVOR_BEFORE=path/to/another/kelvor.com times that program too, in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
cycles=${2:-max}
before=${KELVOR_BEFORE:-}
export LC_ALL=C
for tool in dosbox timeout; do
  command -v "$tool" >/dev/null || { echo "bench/run_dos.sh needs $tool" >&2; exit 1; }
done
(cd "$root" && cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null)
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
awk -v name=TYPICAL -v frames=300 -v objects=4 -v template=1024 -f "$root/bench/make_scene.awk"
"$root/build/release/kelvor" TYPICAL >/dev/null
mv TYPICAL.vue TYPICAL.VUE
mv TYPICAL.tpl TYPICAL.TPL
mv TYPICAL.bat EXPECTED.BAT
cp "$root/build/dos/kelvor.com" KELVOR.COM
cp "$root/build/dos/copyfile.com" COPYFILE.COM
[[ -n $before ]] && cp "$before" PREVIOUS.COM

# session NAME COMMAND: a batch file NAME.BAT that runs COMMAND 40 times, then ends DOSBox.
session() {
  { for ((k = 0; k < 40; k++)); do printf '%s\r\n' "$2"; done; printf 'exit\r\n'; } >"$1.BAT"
}
session PROGRAM 'KELVOR TYPICAL > NUL'
session FLOOR 'COPYFILE EXPECTED.BAT COPY.BAT'
session BEFORE 'PREVIOUS TYPICAL -oOLDOUT > NUL'
printf 'exit\r\n' >EMPTY.BAT
printf '[cpu]\ncycles=%s\n[mixer]\nnosound=true\n' "$cycles" >dosbox.conf

# run NAME: the microseconds a session of NAME.BAT takes.
run() {
  local start=${EPOCHREALTIME/./}
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$dir timeout 600 dosbox -conf dosbox.conf \
    -c "mount c $dir" -c c: -c "$1.BAT" >/dev/null 2>&1
  echo $((${EPOCHREALTIME/./} - start))
}

: >times
for ((i = 0; i <= rounds; i++)); do  # round 0 warms the caches and is not counted
  empty=$(run EMPTY)
  program=$(run PROGRAM)
  floor=$(run FLOOR)
  before_us=
  [[ -n $before ]] && before_us=$(run BEFORE)
  ((i > 0)) && echo "$empty $program $floor $before_us" >>times
done
for out in TYPICAL.BAT COPY.BAT ${before:+OLDOUT.BAT}; do
  if ! cmp -s "$out" EXPECTED.BAT; then
    echo "$out differs from the Linux build's batch file" >&2
    exit 1
  fi
done

echo "DOSBox, cycles=$cycles: the typical job 40 times in a session, less an empty session"
awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { n++; p[n] = ($2 - $1) / 1e3; f[n] = ($3 - $1) / 1e3; r[n] = p[n] / f[n]
    if (NF > 3) { b[n] = ($4 - $1) / 1e3; rb[n] = b[n] / f[n] } }
  END {
    printf "%-12s %10s %10s %8s\n", "", "ms", "ms a run", "vs floor"
    row = "%-12s %10.0f %10.1f %8.2f\n"
    printf row, "kelvor.com", median(p, n), median(p, n) / 40, median(r, n)
    printf row, "COPYFILE", median(f, n), median(f, n) / 40, 1
    if (NF > 3) printf row, "before", median(b, n), median(b, n) / 40, median(rb, n)
  }' times
