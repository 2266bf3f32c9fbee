#!/usr/bin/env bash
# Configures and builds Kaixun into build/ (program folder: build/program).
# Arguments go to cmake's configure step; KX_TARGETS (space-separated)
# limits the build to those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${KX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
