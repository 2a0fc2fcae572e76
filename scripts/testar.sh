#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, an ASan+UBSan build,
# and the threaded packages under TSan.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
bash scripts/dependencias.sh

# Line tables only (-g1): enough for failure and sanitizer stack traces, and the three builds
# compile about a sixth faster than with full debug information.
otimizacao=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

construir() {  # pasta, opções do cmake...
  local pasta=$1; shift
  cmake -S . -B "$pasta" -G Ninja "${otimizacao[@]}" "$@" >/dev/null
  cmake --build "$pasta" -j"$(nproc)"
}

construir build
(cd build && ctest --output-on-failure -j2 --timeout 600)
# The drawing tests that need a real GTK window, on a virtual display of their own.
xvfb-run -a build/testes/testes_desenho --gtest_filter='DesenhoGtk.*:AplicarMarca.*'

construir build-asan -DSANITIZADOR=address -DCOM_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2 --timeout 900)

# The threaded packages under ThreadSanitizer: streams and TLS, the direct path, sessions.
cmake -S . -B build-tsan -G Ninja "${otimizacao[@]}" -DSANITIZADOR=thread -DCOM_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target testes_rede testes_direto testes_sessao visualizador servidor agente
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j2 --timeout 900 -L '^(rede|direto|sessao)$')

