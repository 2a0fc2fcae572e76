#!/usr/bin/env bash
# A headless session over the direct path between a viewer and an agent, each behind its own
# address-translating router that loses some of what it forwards; the server on the public segment.
#   nat.sh <visualizador> <servidor> <agente> <perda%>
# Exit 77 with the reason on the last line of standard output when this host cannot build the network.
set -u
visualizador=$1 servidor=$2 agente=$3 perda=$4
. "$(dirname "$0")/../comum/rede_nat.sh"
servidor_e_agente_nat "$servidor" "$agente" "$perda" -largura 320 -altura 200

HOME="$tmp/v" XDG_CONFIG_HOME="$tmp/v" XDG_DATA_HOME="$tmp/v" TAVELQUIMORA_SENHA="$senha" \
  ip netns exec $hv "$visualizador" -servidor 203.0.113.1:7070 -id "$id" -teste "$tmp/q.png" 2>"$tmp/v.log"
v=$?
cat "$tmp/v.log" >&2
if [ $v != 0 ]; then
  echo "--- servidor" >&2; tail -20 "$tmp/s.log" >&2
  echo "--- agente" >&2; tail -20 "$tmp/a.log" >&2
fi
[ -s "$tmp/q.png" ] || v=1
grep -q "caminho: direto" "$tmp/v.log" || { echo "a sessão não tomou o caminho direto" >&2; v=1; }
exit $v
