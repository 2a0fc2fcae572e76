#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: a normal build, an
# ASan+UBSan build, the threaded packages under TSan, and the Windows build under Wine. Each
# step's time is printed as it ends.
# Each test's time limit is set with the tests (testes/CMakeLists.txt), not here.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
bash scripts/dependencias.sh

etapa() {  # nome, comando...: runs the command and prints how long it took
  local nome=$1 inicio=$SECONDS; shift
  "$@"
  echo "== ${nome}: $((SECONDS - inicio)) s"
}

bash scripts/formatacao.sh

# The Windows build's groundwork (toolchain and Wine, the cross-built libraries, the cross build,
# a Wine prefix) runs meanwhile in the background at the lowest priority, on the processor time
# the Linux steps leave idle; the Windows step at the end then finds it done or nearly so. Its
# output is in build-win/fundo.log; a failure of it shows again, whole, in that step.
mkdir -p build-win
nice -n 19 bash scripts/windows/testar.sh --sem-testes build-win >build-win/fundo.log 2>&1 &
fundo_windows=$!
# A failed step ends the script: the groundwork is let finish rather than cut off mid-install.
trap 'wait "$fundo_windows" 2>/dev/null || true' EXIT

# Line tables only (-g1): enough for failure and sanitizer stack traces, and the three builds
# compile about a sixth faster than with full debug information.
otimizacao=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

construir() {  # pasta, opções do cmake...
  local pasta=$1; shift
  cmake -S . -B "$pasta" -G Ninja "${otimizacao[@]}" "$@" >/dev/null
  cmake --build "$pasta" -j"$(nproc)"
}

etapa "compilação normal" construir build
etapa "testes normais" ctest --test-dir build --output-on-failure -j2
# Installed as a user installs it: the layout, the .deb, and (as root) the package installed,
# started and removed again.
etapa "pacote Debian" bash scripts/pacote/testar_deb.sh build

etapa "compilação ASan+UBSan" construir build-asan -DSANITIZADOR=address -DCOM_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  etapa "testes ASan+UBSan" ctest --test-dir build-asan --output-on-failure -j2

# The threaded packages under ThreadSanitizer: streams and TLS, the direct path, sessions, the
# session window's input queue, the panel's background work.
cmake -S . -B build-tsan -G Ninja "${otimizacao[@]}" -DSANITIZADOR=thread -DCOM_BENCH=OFF >/dev/null
etapa "compilação TSan" cmake --build build-tsan -j"$(nproc)" \
  --target testes_rede testes_direto testes_sessao testes_janela testes_painel visualizador servidor agente
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  etapa "testes TSan" ctest --test-dir build-tsan --output-on-failure -j2 -L '^(rede|direto|sessao|janela|painel)$'

# The Windows program and its suites under Wine, and visualizador.exe end to end against this
# build's servidor and agente.
wait "$fundo_windows" || true
BUILD_LINUX=$raiz/build etapa "Windows (Wine)" bash scripts/windows/testar.sh build-win
