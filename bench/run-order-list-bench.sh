#!/usr/bin/env bash
# Runs the order list benchmark (or KX_BENCH_BINARY, e.g. bench_browse) on a
# million generated sales orders, on an
# embedded file and on a private PostgreSQL cluster. The generated file is
# kept in DATA_DIR and made only when missing; the server database is made
# anew. One line per order and no purchases keep the generation short.
#   bench/run-order-list-bench.sh [BUILD_DIR] [DATA_DIR] [benchmark options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
data=$(realpath -m "${2:-$build/bench/data}")
shift $(( $# > 2 ? 2 : $# )) || true
orders=${KX_BENCH_ORDERS:-1000000}
key=${KX_BENCH_KEY:-bench}
generate=(--customers 100000 --orders "$orders" --lines 1 --receipts 1 --purchases 0)

cmake --build "$build" --target kaixun-datagen bench_order_list bench_browse -j2
mkdir -p "$data"
file="$data/orders-$orders.db"
if [ ! -f "$file" ]; then
  "$build/bench/kaixun-datagen" --embedded "$file" --password "$key" "${generate[@]}"
fi

envfile="$data/pg-bench.env"
"$root/scripts/pg-test-cluster.sh" start "$envfile"
trap '"$root/scripts/pg-test-cluster.sh" stop "$envfile"' EXIT
set -a; . "$envfile"; set +a
"$build/bench/kaixun-datagen" --server "$PGHOST" --port "$PGPORT" --user "$PGUSER" --database kaixun_orders_bench \
  "${generate[@]}"
psql -q -d kaixun_orders_bench -c "VACUUM ANALYZE"

KX_BENCH_EMBEDDED="$file" KX_BENCH_KEY="$key" KX_BENCH_SERVER_DB=kaixun_orders_bench \
  "$build/bench/${KX_BENCH_BINARY:-bench_order_list}" "$@"
