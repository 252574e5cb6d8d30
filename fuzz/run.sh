#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# replays the kept corpus, then runs each target for SECONDS (default 60), one after another.
#   fuzz/run.sh [SECONDS] [TARGET...]
# The growing corpus goes to build/fuzz/corpus/<target>, anything found to
# build/fuzz/findings/<target>/; copy a finding into fuzz/corpus/<target>/ once it is fixed,
# so that the ctest replay keeps it as a regression case. Ends with status 1 on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(command_line_fuzzer frame_scan_fuzzer batch_fuzzer)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

status=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target, $seconds s"
  if ! "build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
       -dict="fuzz/$target.dict" -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" \
       2> "build/fuzz/$target.log"; then
    status=1
    echo "$target: FINDING, see build/fuzz/$target.log and $findings/"
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units' "build/fuzz/$target.log" ||
    true
done
exit $status
