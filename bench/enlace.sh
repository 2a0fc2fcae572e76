#!/usr/bin/env bash
# Conn against TCP CUBIC over an emulated link, for each loss given: two network namespaces, each
# with a TUN device, joined by bench_enlace, which delays every packet and drops a share of them
# each way. Needs root (namespaces, TUN devices); touches nothing outside what it creates.
#   bench/enlace.sh BUILD [SEGUNDOS=10] [ATRASO_MS=20] [PERDA...=0 0.01 0.05]
set -euo pipefail
build=${1:?uso: $0 BUILD [SEGUNDOS] [ATRASO_MS] [PERDA...]}
segundos=${2:-10}
atraso=${3:-20}
shift $(($# < 3 ? $# : 3))
perdas=("$@")
[ ${#perdas[@]} -gt 0 ] || perdas=(0 0.01 0.05)
bench="$build/bench/bench_direto"
enlace="$build/bench/bench_enlace"
for p in "$bench" "$enlace"; do [ -x "$p" ] || { echo "falta $p" >&2; exit 1; }; done

# Names unique to this run, so that runs side by side do not meet.
sufixo=$$
nsA="enlA$sufixo" nsB="enlB$sufixo" tunA="tnA$sufixo" tunB="tnB$sufixo"
ipA=10.77.0.1 ipB=10.77.0.2
rele=""
limpar() {
  [ -n "$rele" ] && kill "$rele" 2>/dev/null && wait "$rele" 2>/dev/null
  ip netns del "$nsA" 2>/dev/null || true
  ip netns del "$nsB" 2>/dev/null || true
}
trap limpar EXIT

ip netns add "$nsA"
ip netns add "$nsB"
for lado in "A $nsA $tunA $ipA $ipB" "B $nsB $tunB $ipB $ipA"; do
  set -- $lado
  ip tuntap add dev "$3" mode tun
  ip link set "$3" netns "$2"
  ip -n "$2" link set lo up
  ip -n "$2" addr add "$4" peer "$5" dev "$3"
  ip -n "$2" link set "$3" up
  # TCP over this link with CUBIC, whatever the system's default: a namespace may not change its
  # default to an algorithm outside the allowed list, but a route may name one.
  ip -n "$2" route replace "$5" dev "$3" congctl cubic
done
echo "enlace: ${atraso} ms cada sentido, ${segundos} s por medida, TCP $(ip -n "$nsA" route show "$ipB" | grep -o 'congctl [a-z]*')"
for perda in "${perdas[@]}"; do
  "$enlace" "$nsA" "$tunA" "$nsB" "$tunB" "$atraso" "$perda" 1 &
  rele=$!
  sleep 0.3
  echo "perda $perda cada sentido"
  "$bench" "$segundos" enlace "$nsA" "$ipA" "$nsB" "$ipB"
  kill "$rele"
  wait "$rele" || true
  rele=""
done
