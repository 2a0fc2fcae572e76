#!/usr/bin/env bash
# Two network namespaces joined by a veth pair: the server in one, the client in the other. Once
# the client's TLS streams are up, every packet on the server's side is dropped, and the client's
# blocked reads and writes must end with an error.
#   link_morto.sh <test binary> [padrao]
# The binary plays each side (LINK_MORTO_PAPEL=servidor|cliente). With "padrao" the client dials
# as a session does, with the production settings (about 30 s), instead of short test ones.
# Exit 77 with the reason on the last line of standard output when this host cannot build the network.
set -u
bin=$1
vigia=${2:-curta}
. "$(dirname "$0")/../comum/rede_nat.sh"  # pular

[ "$(id -u)" = 0 ] || pular "precisa de root para criar namespaces de rede"
command -v ip >/dev/null || pular "sem o comando ip (iproute2)"
if command -v nft >/dev/null; then filtro=nft
elif command -v iptables >/dev/null; then filtro=iptables
else pular "sem nft nem iptables para cortar a ligação"; fi

s=$$
na=nlma$s nb=nlmb$s
servidor=
limpar() {
  [ -n "$servidor" ] && { kill "$servidor" 2>/dev/null; wait "$servidor" 2>/dev/null; }
  ip netns del $na 2>/dev/null
  ip netns del $nb 2>/dev/null
}
trap limpar EXIT
for n in $na $nb; do
  ip netns add $n 2>/dev/null || pular "ip netns add falhou (sem permissão para namespaces?)"
  ip -n $n link set lo up
done
ip link add m0 netns $na type veth peer name m0 netns $nb 2>/dev/null || pular "não criou o par veth"
ip -n $na addr add 10.77.0.1/24 dev m0
ip -n $nb addr add 10.77.0.2/24 dev m0
ip -n $na link set m0 up
ip -n $nb link set m0 up

export LINK_MORTO_ENDERECO=10.77.0.1:7072 LINK_MORTO_VIGIA=$vigia
LINK_MORTO_PAPEL=servidor ip netns exec $na "$bin" &
servidor=$!
coproc CLIENTE { LINK_MORTO_PAPEL=cliente exec ip netns exec $nb "$bin"; }
cliente=$CLIENTE_PID
entrada=${CLIENTE[1]}
linha=
read -r linha <&"${CLIENTE[0]}"
if [ "$linha" != pronto ]; then
  wait $cliente
  echo "o cliente não ficou pronto" >&2
  exit 1
fi

# Everything in and out of the server's side disappears, as on a link that died: no reset, no
# unreachable, only silence.
if [ $filtro = nft ]; then
  ip netns exec $na nft add table inet morto
  ip netns exec $na nft 'add chain inet morto entrada { type filter hook input priority 0; policy drop; }'
  ip netns exec $na nft 'add chain inet morto saida { type filter hook output priority 0; policy drop; }'
else
  ip netns exec $na iptables -A INPUT -j DROP
  ip netns exec $na iptables -A OUTPUT -j DROP
fi
echo "ligação cortada ($filtro, vigia $vigia)" >&2
echo cortado >&"$entrada"
wait $cliente
