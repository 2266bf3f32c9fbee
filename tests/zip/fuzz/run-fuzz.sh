#!/usr/bin/env bash
# Builds the Boxlet fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it on a seed corpus of real archives.
#
#   tests/zip/fuzz/run-fuzz.sh [--build-only] [seconds]   (default 180 s)
#
# Output goes to $FUZZ_DIR (default build/fuzz in the repository): the
# binary boxlet_fuzz, the corpus and any crash files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
out="${FUZZ_DIR:-$repo/build/fuzz}"
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
seconds="${1:-180}"

command -v clang++ >/dev/null || { echo "clang++ is needed for the fuzzer" >&2; exit 1; }
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$repo/src/zip" \
  "$repo"/src/zip/Boxlet.cpp "$repo"/src/zip/EntryNames.cpp "$repo"/src/zip/EntryRanges.cpp \
  "$repo"/src/zip/Extract.cpp \
  "$here/fuzz_boxlet.cpp" \
  $(pkg-config --cflags --libs libzip) -o "$out/boxlet_fuzz"
[ "$build_only" = 1 ] && exit 0

# Seeds: a few archives the real tools write (plain, with a password, with a
# link and a folder), so the fuzzer starts from well-formed structures.
corpus="$out/corpus"
mkdir -p "$corpus"
seed="$(mktemp -d)"
trap 'rm -rf "$seed"' EXIT
(
  cd "$seed"
  printf 'order 1001\nqty 3\n' > a.txt
  head -c 3000 /dev/urandom > b.bin
  mkdir folder && printf 'inner' > folder/c.txt
  ln -s a.txt link
  zip -q -9 "$corpus/plain.zip" a.txt b.bin
  zip -q -P fuzz "$corpus/password.zip" a.txt
  zip -q -y -r "$corpus/links.zip" link folder
  zip -q -0 "$corpus/stored.zip" a.txt
)

cd "$out"
./boxlet_fuzz -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 corpus
