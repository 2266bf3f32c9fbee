#!/usr/bin/env bash
# Times backup and restore (bench_backup) on the million generated orders of
# run-order-list-bench.sh: the same embedded file and private PostgreSQL
# cluster. KX_BENCH_ORDERS=N for a smaller database.
#   bench/run-backup-bench.sh [BUILD_DIR] [DATA_DIR] [benchmark options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cmake --build "$build" --target bench_backup -j2
KX_BENCH_BINARY=bench_backup exec "$root/bench/run-order-list-bench.sh" "$@"
