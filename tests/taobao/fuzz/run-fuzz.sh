#!/usr/bin/env bash
# Builds the reply-records fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it on a seed corpus of replies shaped
# like the platform's.
#
#   tests/taobao/fuzz/run-fuzz.sh [--build-only] [seconds]   (default 300 s)
#
# Output goes to $FUZZ_DIR (default build/fuzz-records in the repository):
# the binary records_fuzz, the corpus and any crash files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
out="${FUZZ_DIR:-$repo/build/fuzz-records}"
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
seconds="${1:-300}"

command -v clang++ >/dev/null || { echo "clang++ is needed for the fuzzer" >&2; exit 1; }
mkdir -p "$out"
src="$repo/src"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" \
  "$src"/taobao/Json.cpp "$src"/taobao/JsonRecord.cpp "$src"/taobao/TopDateTime.cpp \
  "$src"/taobao/TradeRecords.cpp "$src"/taobao/ItemRecords.cpp "$src"/taobao/UserRecords.cpp \
  "$src"/taobao/CategoryRecords.cpp "$src"/taobao/XmlFile.cpp "$src"/net/Log.cpp "$src"/text/Gbk.cpp \
  "$here/fuzz_records.cpp" \
  $(pkg-config --cflags --libs Qt6Core pugixml simdjson) -o "$out/records_fuzz"
[ "$build_only" = 1 ] && exit 0

# Seeds: replies as the platform sends them (a page of trades with orders,
# an item, a user, categories, notice customers, the on-sale list, an error),
# so the fuzzer starts from well-formed structures and real keys.
corpus="$out/corpus"
mkdir -p "$corpus"
cp "$here"/seeds/*.json "$corpus"/

cd "$out"
./records_fuzz -max_total_time="$seconds" -print_final_stats=1 -max_len=16384 corpus
