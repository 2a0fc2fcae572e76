#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) and runs each for SEGUNDOS (15).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
segundos=${1:-15}
command -v clang++ >/dev/null || { echo "clang++ não instalado: apt-get install clang"; exit 1; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCOM_TESTES=OFF -DCOM_BENCH=OFF >/dev/null
alvos=$(for f in fuzz/*.cpp; do n=$(basename "$f" .cpp); echo "fuzz_$n"; done)
cmake --build build-fuzz -j"$(nproc)" --target $alvos
for a in $alvos; do
  echo "== $a"
  build-fuzz/fuzz/"$a" -max_total_time="$segundos" -rss_limit_mb=4096 -print_final_stats=0 2>&1 | tail -n 2
done
