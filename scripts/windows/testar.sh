#!/usr/bin/env bash
# The Windows build and its tests: makes the machine ready (preparar.sh: toolchain, Wine and the
# cross-built libraries in their cache), cross-builds the project into a build folder (the
# argument; build-win beside the clone when none is given), and runs each test program there
# under Wine, in a Wine prefix of its own inside that folder. Prints each step's time and each
# suite's result; then runs visualizador.exe end to end against the Linux servidor and agente of
# the Linux build (BUILD_LINUX), and agente.exe against that build's servidor and visualizador.
# Exits non-zero on any failure. Run as root.
# With --sem-testes it stops once the build and the Wine prefix are ready, which lets a caller
# get them done in the background while it does other work.
#   bash scripts/windows/testar.sh [--sem-testes] [pasta]
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sem_testes=false
if [[ ${1:-} == --sem-testes ]]; then
  sem_testes=true
  shift
fi
pasta=$(realpath -m "${1:-$(dirname "$raiz")/build-win}")
# A test program that has not ended by then is stuck, not slow.
limite_suite=600

etapa() {  # nome, comando...: runs the command and prints how long it took
  local nome=$1 inicio=$SECONDS; shift
  "$@"
  echo "== ${nome}: $((SECONDS - inicio)) s"
}

inicio=$SECONDS
prefixo=$(bash "$raiz/scripts/windows/preparar.sh")
echo "== preparação: $((SECONDS - inicio)) s"

# The same settings as the Linux builds; the machine is shared, so at the lowest priority.
configurar() {
  cmake -S "$raiz" -B "$pasta" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake" \
    -DPREFIXO_WINDOWS="$prefixo" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DCOM_BENCH=OFF >/dev/null
}
etapa "configuração (Windows)" configurar
etapa "compilação (Windows)" nice -n 19 cmake --build "$pasta" -j2

# --- Wine --------------------------------------------------------------------------------------------
# Debian puts the 64-bit loader outside the PATH.
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=${wineserver}64
export WINEPREFIX=$pasta/wine WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here is .NET or HTML, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

# One server for the whole run: each program then starts in a fraction of a second instead of
# bringing a server up and down.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
iniciar_prefixo() { "$wine" wineboot --init >"$pasta/wineboot.log" 2>&1; }
[[ -f $WINEPREFIX/system.reg ]] || etapa "prefixo do Wine" iniciar_prefixo
$sem_testes && exit 0

# --- the suites --------------------------------------------------------------------------------------
passaram=0
falharam=0
suites_com_falha=()
# nome, log, comando...: runs one GoogleTest program with the time limit, then counts and prints
# its result.
rodar_suite() {
  local nome=$1 log=$2 inicio status=0 duracao ok ruins
  shift 2
  inicio=$(date +%s%N)
  timeout -k 10 "$limite_suite" "$@" >"$log" 2>&1 || status=$?
  duracao=$(( ($(date +%s%N) - inicio) / 1000000 ))
  # The test programs' own output is msvcrt's text mode: CRLF line ends.
  sed -i 's/\r$//' "$log"
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -1)
  ruins=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' "$log" | tail -1)
  ok=${ok:-0}
  ruins=${ruins:-0}
  if ((status != 0)); then
    suites_com_falha+=("$nome")
    # A program that ended without GoogleTest's summary (a crash, the time limit) is one failure.
    ((ruins > 0)) || ruins=1
    echo "---- $nome (status $status): end of $log"
    grep '^\[  FAILED  \]' "$log" || tail -n 30 "$log"
  fi
  passaram=$((passaram + ok))
  falharam=$((falharam + ruins))
  printf '%-20s %4d passed, %d failed  (%d.%03d s)\n' "$nome" "$ok" "$ruins" $((duracao / 1000)) $((duracao % 1000))
}

# The suites' window tests need an X server for Wine's windows: a private one, when there is Xvfb
# (without it they skip, saying why).
tela=
if command -v Xvfb >/dev/null; then
  tela=:$((500 + $$ % 400))
  Xvfb "$tela" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap '"$wineserver" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
fi
cd "$pasta/testes"
for exe in "$pasta"/testes/testes_*.exe; do
  nome=$(basename "$exe" .exe)
  DISPLAY=$tela rodar_suite "$nome" "$pasta/testes/$nome.log" "$wine" "$exe"
done

# --- the setup program -------------------------------------------------------------------------------
# Silent install and uninstall in this prefix, as one more suite in the count.
if bash "$raiz/scripts/windows/testar_instalador.sh" "$pasta" >"$pasta/instalador.log" 2>&1; then
  echo "instalador           ok  ($(sed -n 's/^instalador: //p' "$pasta/instalador.log"))"
else
  suites_com_falha+=(instalador)
  falharam=$((falharam + 1))
  echo "---- instalador: end of $pasta/instalador.log"
  tail -n 30 "$pasta/instalador.log"
fi

# --- the program end to end ----------------------------------------------------------------------
# visualizador.exe against the Linux servidor and agente: the Linux build's own end-to-end tests of
# the program (BUILD_LINUX, the clone's build folder unless given), driving the .exe instead through
# a launcher that gives it the test user's folders (Wine sets APPDATA and LOCALAPPDATA itself).
linux=$(realpath -m "${BUILD_LINUX:-$raiz/build}")
if [[ ! -x $linux/testes/testes_sessao ]]; then
  echo "no Linux build in $linux (BUILD_LINUX): build it first for the end-to-end tests" >&2
  exit 1
fi
# Any Windows command in this prefix (the tests change its settings with "reg" through it).
cat >"$pasta/wine-comando" <<FIM
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="\${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec '$wine' "\$@"
FIM
# A new Wine session: the tests that give each program an X server of its own start one each.
cat >"$pasta/wine-reiniciar" <<FIM
#!/bin/sh
export WINEPREFIX='$WINEPREFIX'
'$wineserver' -k 2>/dev/null
'$wineserver' -w
exit 0
FIM
programa=$pasta/visualizador-wine
cat >"$programa" <<FIM
#!/bin/sh
exec '$pasta/wine-comando' '$pasta/testes/lancador.exe' '$pasta/src/visualizador.exe' "\$@"
FIM
chmod +x "$pasta/wine-comando" "$pasta/wine-reiniciar" "$programa"
VISUALIZADOR_SOB_TESTE=$programa VISUALIZADOR_SOB_TESTE_SISTEMA=windows rodar_suite visualizador.exe \
  "$pasta/ponta_a_ponta.log" "$linux/testes/testes_sessao" --gtest_filter='Sessao.*:TextoDoPar.*'
# agente.exe as the far end: the Linux build's session tests with the Windows agent under Wine,
# through the same launcher (its user folders are the test's), and the agent as the viewer's panel
# installs it (testar_agente.sh).
programa_agente=$pasta/agente-wine
cat >"$programa_agente" <<FIM
#!/bin/sh
exec '$pasta/wine-comando' '$pasta/testes/lancador.exe' '$pasta/ferramentas/agente.exe' "\$@"
FIM
chmod +x "$programa_agente"
AGENTE_SOB_TESTE=$programa_agente rodar_suite agente.exe "$pasta/agente_sessoes.log" "$linux/testes/testes_sessao" \
  --gtest_filter='Sessao.PrimeiroQuadroPorCadaCaminho:Sessao.FalhasDeConexao'
if bash "$raiz/scripts/windows/testar_agente.sh" "$pasta" "$linux" >"$pasta/agente_instalar.log" 2>&1; then
  echo "agente -instalar      ok  ($(sed -n 's/^agente: //p' "$pasta/agente_instalar.log" | paste -sd ';'))"
  passaram=$((passaram + 1))
else
  suites_com_falha+=("agente -instalar")
  falharam=$((falharam + 1))
  echo "---- agente -instalar: end of $pasta/agente_instalar.log"
  tail -n 30 "$pasta/agente_instalar.log"
fi
# Its session window as a user meets it, on the Linux test's own X server: Wine's windows go to the
# DISPLAY the launcher passes on. A new Wine server first: the desktop process the suites started
# keeps their X server's screen size, and windows would be fitted to it.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -p
VISUALIZADOR_SOB_TESTE=$programa VISUALIZADOR_SOB_TESTE_SISTEMA=windows rodar_suite "janela (.exe)" \
  "$pasta/janela.log" "$linux/testes/testes_janela_xvfb" --gtest_filter='ProgramaJanela.*'
# The panel: its screens at 96 and 144 DPI, the account and this computer's access with agente.exe.
VISUALIZADOR_SOB_TESTE=$programa VISUALIZADOR_SOB_TESTE_SISTEMA=windows VISUALIZADOR_SOB_TESTE_WINDOWS=$pasta \
  rodar_suite "painel (.exe)" "$pasta/painel.log" "$linux/testes/testes_painel_xvfb" \
  --gtest_filter='*PainelXvfb.*:ContaXvfb.ContaEAcessoPeloPainel'

echo "Windows: $passaram passed, $falharam failed"
if ((${#suites_com_falha[@]})); then
  echo "failing suites: ${suites_com_falha[*]}"
  exit 1
fi
