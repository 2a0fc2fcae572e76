#!/usr/bin/env bash
# Viewer and agent, each behind its own address-translating router, find each other through a
# rendezvous server on a public segment and move data over the direct connection.
#   nat.sh <test binary>
# The binary plays each part (DIRETO_NAT_PAPEL=servidor|A|V). Exit 77 with the reason on the last
# line of standard output when this host cannot build the network.
set -u
bin=$1
. "$(dirname "$0")/../comum/rede_nat.sh"
filhos=()
limpar() {
  for p in "${filhos[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  limpar_rede_nat
}
trap limpar EXIT
set -e
montar_rede_nat 0
set +e

export DIRETO_NAT_SERVIDOR=203.0.113.1:7070
DIRETO_NAT_PAPEL=servidor ip netns exec $pub "$bin" &
filhos+=($!)
DIRETO_NAT_PAPEL=A ip netns exec $ha "$bin" &
agente=$!
filhos+=($agente)
DIRETO_NAT_PAPEL=V ip netns exec $hv "$bin"
v=$?
wait $agente
a=$?
echo "visualizador $v, agente $a" >&2
[ $v = 0 ] && [ $a = 0 ]
