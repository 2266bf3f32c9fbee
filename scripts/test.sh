#!/usr/bin/env bash
# Builds Kaixun with its tests and runs every test with ctest, against both
# database kinds: a private PostgreSQL cluster is started for the run and
# stopped afterwards. Extra arguments go to ctest (e.g. -L db, -R Schema).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DKX_BUILD_TESTS=ON
envfile="$root/build/pg-test.env"
"$root/scripts/pg-test-cluster.sh" start "$envfile"
trap '"$root/scripts/pg-test-cluster.sh" stop "$envfile"' EXIT
# shellcheck disable=SC1090
. "$envfile"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" "$@"
