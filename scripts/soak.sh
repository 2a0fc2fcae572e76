#!/usr/bin/env bash
# A long session, to see that nothing grows: our server, an agent streaming 1920x1080 at 30 frames
# per second, and the viewer's window on a virtual display, each in its own network namespace
# (the test network of the NAT tests). Prints the resident memory, open descriptors, threads and
# CPU time used of the three programs at 1 minute, at a third of the run and at its end. Not part
# of CI.
#   soak.sh rele|direto [MINUTOS=30] [PERDA%: 0 over the relay, 2 on the direct path]
# Needs root (namespaces), Xvfb, and the programs built in build/.
set -u
modo=${1:?rele ou direto} minutos=${2:-30}
case $modo in
  rele) perda=${3:-0} extra=(-sem-direto) ;;
  direto) perda=${3:-2} extra=() ;;
  *) echo "modo: rele ou direto" >&2; exit 2 ;;
esac
raiz=$(cd "$(dirname "$0")/.." && pwd)
bin=$raiz/build
. "$raiz/testes/comum/rede_nat.sh"
servidor_e_agente_nat "$bin/ferramentas/servidor" "$bin/ferramentas/agente" "$perda" \
  -largura 1920 -altura 1080 -qps 30
pidS=$pidServidor pidA=$pidAgente

tela=:$((200 + $$ % 500))
ip netns exec $hv Xvfb "$tela" -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
filhos+=($!)
sleep 1
HOME="$tmp/v" XDG_CONFIG_HOME="$tmp/v" XDG_DATA_HOME="$tmp/v" DISPLAY=$tela TAVELQUIMORA_SENHA="$senha" \
  ip netns exec $hv "$bin/src/visualizador" -servidor 203.0.113.1:7070 -id "$id" "${extra[@]}" 2>"$tmp/v.log" &
filhos+=($!) ; pidV=$!
for _ in $(seq 300); do grep -q "caminho:" "$tmp/v.log" && break; sleep 0.1; done
grep "caminho:" "$tmp/v.log" >&2

medir() {  # rótulo
  local nome pid
  for nome in visualizador servidor agente; do
    case $nome in visualizador) pid=$pidV ;; servidor) pid=$pidS ;; agente) pid=$pidA ;; esac
    # ip netns exec replaces itself with the program, so the pid is the program's.
    if [ ! -d /proc/$pid ]; then printf '%-8s %-13s (terminou)\n' "$1" $nome; continue; fi
    # CPU seconds so far (user + system): a stalled stream would show as a flat line here too.
    printf '%-8s %-13s %8s KiB %5s fds %4s threads %7s s CPU\n' "$1" $nome \
      "$(awk '/^VmRSS/{print $2}' /proc/$pid/status)" "$(ls /proc/$pid/fd | wc -l)" \
      "$(awk '/^Threads/{print $2}' /proc/$pid/status)" \
      "$(awk -v t="$(getconf CLK_TCK)" '{print int(($14 + $15) / t)}' /proc/$pid/stat)"
  done
}
echo "modo $modo, perda $perda%, $minutos min"
inicio=$SECONDS
for marca in 1 $((minutos / 3)) $minutos; do
  while [ $((SECONDS - inicio)) -lt $((marca * 60)) ]; do
    kill -0 $pidV 2>/dev/null || { echo "o visualizador terminou antes da hora" >&2; tail -20 "$tmp/v.log" >&2; exit 1; }
    sleep 5
  done
  medir "${marca}min"
done
tail -5 "$tmp/v.log" >&2
