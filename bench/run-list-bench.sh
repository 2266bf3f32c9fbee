#!/usr/bin/env bash
# Runs the list benchmark on a million generated customers, on an embedded
# file and on a private PostgreSQL cluster. The generated file is kept in
# DATA_DIR and made only when missing; the server database is made anew.
#   bench/run-list-bench.sh [BUILD_DIR] [DATA_DIR] [benchmark options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
data=$(realpath -m "${2:-$build/bench/data}")
shift $(( $# > 2 ? 2 : $# )) || true
customers=${KX_BENCH_CUSTOMERS:-1000000}
key=${KX_BENCH_KEY:-bench}

cmake --build "$build" --target kaixun-datagen bench_lists -j"$(nproc)"
mkdir -p "$data"
file="$data/customers-$customers.db"
if [ ! -f "$file" ]; then
  "$build/bench/kaixun-datagen" --embedded "$file" --password "$key" --customers "$customers" \
    --orders 1000 --purchases 100
fi

envfile="$data/pg-bench.env"
"$root/scripts/pg-test-cluster.sh" start "$envfile"
trap '"$root/scripts/pg-test-cluster.sh" stop "$envfile"' EXIT
set -a; . "$envfile"; set +a
"$build/bench/kaixun-datagen" --server "$PGHOST" --port "$PGPORT" --user "$PGUSER" --database kaixun_bench \
  --customers "$customers" --orders 1000 --purchases 100
psql -q -d kaixun_bench -c "VACUUM ANALYZE"

KX_BENCH_EMBEDDED="$file" KX_BENCH_KEY="$key" KX_BENCH_SERVER_DB=kaixun_bench \
  "$build/bench/bench_lists" "$@" 2> >(grep -v propagateSizeHints >&2)
