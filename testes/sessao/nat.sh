#!/usr/bin/env bash
# A headless session over the direct path between a viewer and an agent, each behind its own
# address-translating router that loses some of what it forwards; the server on the public segment.
#   nat.sh <visualizador> <servidor> <agente> <perda%>
# Exit 77 with the reason on the last line of standard output when this host cannot build the network.
set -u
visualizador=$1 servidor=$2 agente=$3 perda=$4
. "$(dirname "$0")/../comum/rede_nat.sh"
tmp=$(mktemp -d /tmp/tq-nat.XXXXXX)
filhos=()
limpar() {
  for p in "${filhos[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  limpar_rede_nat
  rm -rf "$tmp"
}
trap limpar EXIT
set -e
montar_rede_nat "$perda"
set +e

mkdir -p "$tmp/s" "$tmp/a" "$tmp/v"
ip netns exec $pub "$servidor" -host 203.0.113.1 -porta 7070 -dados "$tmp/s" 2>"$tmp/s.log" &
filhos+=($!)
for _ in $(seq 100); do grep -q "ouvindo em" "$tmp/s.log" && break; sleep 0.1; done
XDG_CONFIG_HOME="$tmp/a" ip netns exec $ha "$agente" -servidor 203.0.113.1:7070 -largura 320 -altura 200 \
  2>"$tmp/a.log" &
filhos+=($!)
for _ in $(seq 300); do grep -q "conectado ao servidor" "$tmp/a.log" && break; sleep 0.1; done
conf="$tmp/a/TavelQuimora/agente.json"
id=$(sed -n 's/.*"id": *"\([0-9]*\)".*/\1/p' "$conf")
senha=$(sed -n 's/.*"senha": *"\([^"]*\)".*/\1/p' "$conf")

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
