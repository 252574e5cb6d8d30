#!/bin/sh
# Runs lintian on a Debian package and fails on any error or warning it reports:
#   packaging/lintian-check.sh build/release/kelvor_1.0.0_amd64.deb
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 package.deb" >&2
  exit 2
fi
if ! command -v lintian >/dev/null; then
  echo "$0: lintian not found (apt-get install lintian)" >&2
  exit 2
fi
lintian --fail-on error,warning "$1"
