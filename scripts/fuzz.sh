#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for SEGUNDOS (15) from
# its seed corpus fuzz/corpus/<nome>/; new inputs go to DIR/corpus/<nome>/, crashes and slow units
# to DIR/artefatos/, each run's whole output to DIR/registros/<nome>.log. Usage:
# fuzz.sh [SEGUNDOS [nome...]], DIR being $FUZZ_DIR or build-fuzz; $FUZZ_PARALELOS targets (1) run
# at a time, each on a processor of its own. The machine is shared: fuzzers run at the lowest
# priority.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
segundos=${1:-15}
shift || true
dir=${FUZZ_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "clang++ não instalado: apt-get install clang"; exit 1; }
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCOM_TESTES=OFF -DCOM_BENCH=OFF -DCOM_FUZZ=ON >/dev/null
if [ $# -gt 0 ]; then nomes=("$@"); else nomes=(); for f in fuzz/*.cpp; do nomes+=("$(basename "$f" .cpp)"); done; fi
cmake --build "$dir" -j"$(nproc)" --target "${nomes[@]/#/fuzz_}"
mkdir -p "$dir/artefatos" "$dir/registros"
# The libraries' undefined-behaviour checks recover by default: a finding must stop the run.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
paralelos=${FUZZ_PARALELOS:-1}

rodar() {  # nome: one target's run, then its summary as one block
  local n=$1 log=$dir/registros/$1.log
  mkdir -p "$dir/corpus/$n" "fuzz/corpus/$n"
  nice -n 19 "$dir/fuzz/fuzz_$n" "$dir/corpus/$n" "fuzz/corpus/$n" -max_total_time="$segundos" \
    -rss_limit_mb=2048 -timeout=10 -report_slow_units=2 -print_final_stats=1 \
    -artifact_prefix="$dir/artefatos/$n-" >"$log" 2>&1 || true
  printf '== fuzz_%s\n%s\n' "$n" "$(grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb|Slowest unit|==[0-9]+==ERROR|.*runtime error|SUMMARY|artifact_prefix.*Test unit written)' "$log")"
}
for n in "${nomes[@]}"; do
  while (($(jobs -rp | wc -l) >= paralelos)); do wait -n || true; done
  rodar "$n" &
done
wait
