#!/usr/bin/env bash
# Builds Kaixun, creates the embedded database and Kaixun.INI on first run,
# and starts the program from its program folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
KX_TARGETS="Kaixun kaixun-dbinit" "$root/scripts/build.sh"
program="$root/build/program"
ini="$program/Kaixun.INI"
# Owner-only, from the start and for a file of an earlier run: it holds the
# database password.
if [ ! -f "$ini" ]; then
  (umask 077 && cat >"$ini") <<'INI'
[Database]
DataType=ACCESS
DbName=kaixun.db
password=

[Security]
InitialAdminPassword=admin
INI
fi
chmod 600 "$ini"
if [ ! -f "$program/kaixun.db" ]; then
  "$program/kaixun-dbinit" --embedded "$program/kaixun.db" --settings "$ini"
fi
cd "$program"
exec ./Kaixun "$@"
