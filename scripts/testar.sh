#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, an ASan+UBSan build,
# and the threaded packages under TSan.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
bash scripts/dependencias.sh

construir() {  # pasta, opções do cmake...
  local pasta=$1; shift
  cmake -S . -B "$pasta" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$pasta" -j"$(nproc)"
}

construir build
(cd build && ctest --output-on-failure -j2 --timeout 600)

construir build-asan -DSANITIZADOR=address -DCOM_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2 --timeout 900)

construir build-tsan -DSANITIZADOR=thread -DCOM_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j2 --timeout 900 -R '^(Rede|Tls|Direto|Conn|Encontrar|Quadro)')
