#!/usr/bin/env bash
# Windows, under wine: Ctrl-C during a long run removes the new batch file before the run
# ends, and the old batch file keeps its bytes. Wine passes SIGINT on to the program as
# Ctrl-C (CTRL_C_EVENT); it has no way to send Ctrl-Break or the console's closing, which
# the same handler takes. The run is long (2 MiB copies of the template for 30001 frames)
# and Ctrl-C comes as soon as the new file is there; the file-size limit ends the run if
# it does not.
#   tests/interrupt_test.sh FOLDER EMULATOR... PROGRAM
set -euo pipefail
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
head -c 2097152 /dev/zero | tr '\0' x >ruby.tpl
echo '#' >>ruby.tpl
printf 'old\r\n' >ruby.bat
ulimit -f $((1024 * 1024))  # 1 GiB, in blocks of 1 KiB
"$@" ruby -s0 -e30000 >stdout 2>stderr &
run=$!
for ((waited = 0; waited < 600; waited++)); do
  compgen -G 'ruby.bat.kelvor-*' >/dev/null && break
  sleep 0.1
done
if ! compgen -G 'ruby.bat.kelvor-*' >/dev/null; then
  kill -KILL "$run" 2>/dev/null || true
  echo "the run made no new file beside ruby.bat" >&2
  exit 1
fi
kill -INT "$run"
status=0
wait "$run" || status=$?
left=$(ls)
if [[ $left != $'ruby.bat\nruby.tpl\nstderr\nstdout' ]]; then
  echo "after Ctrl-C (status $status) the folder holds:" $left >&2
  exit 1
fi
if [[ $(<ruby.bat) != $'old\r' ]]; then
  echo "the old batch file was changed" >&2
  exit 1
fi
echo "Ctrl-C ended the run (status $status under wine) and removed the new file"
cd ..
rm -rf "$folder"
