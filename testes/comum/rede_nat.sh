# Sourced by the NAT tests: builds the test network in network namespaces.
#   pub: the public segment (bridge, 203.0.113.1), where the server runs
#   rv, ra: routers of the viewer's and of the agent's network, translating addresses (masquerade)
#   hv, ha: the viewer's host (10.1.0.2) and the agent's host (10.2.0.2)
# montar_rede_nat [PERDA]: PERDA percent of the packets each router forwards are dropped.
# pular TEXTO: exit 77 with the reason on the last line of standard output.
pular() { echo "$1"; exit 77; }

montar_rede_nat() {
  local perda=${1:-0}
  [ "$(id -u)" = 0 ] || pular "precisa de root para criar namespaces de rede"
  command -v ip >/dev/null || pular "sem o comando ip (iproute2)"
  if command -v nft >/dev/null; then traducao=nft
  elif command -v iptables >/dev/null; then traducao=iptables
  else pular "sem nft nem iptables para a tradução de endereços"; fi

  local s=$$
  pub=npub$s rv=nrv$s ra=nra$s hv=nhv$s ha=nha$s
  for n in $pub $rv $ra $hv $ha; do
    ip netns add "$n" 2>/dev/null || pular "ip netns add falhou (sem permissão para namespaces?)"
    ip -n "$n" link set lo up
  done
  par() {  # ns1 if1 ns2 if2
    ip link add "$2" netns "$1" type veth peer name "$4" netns "$3" || pular "não criou o par veth"
    ip -n "$1" link set "$2" up
    ip -n "$3" link set "$4" up
  }
  ip -n $pub link add br0 type bridge
  ip -n $pub link set br0 up
  ip -n $pub addr add 203.0.113.1/24 dev br0
  par $rv wan $pub pv
  par $ra wan $pub pa
  ip -n $pub link set pv master br0
  ip -n $pub link set pa master br0
  ip -n $rv addr add 203.0.113.2/24 dev wan
  ip -n $ra addr add 203.0.113.3/24 dev wan
  par $hv eth0 $rv lan
  par $ha eth0 $ra lan
  ip -n $rv addr add 10.1.0.1/24 dev lan
  ip -n $ra addr add 10.2.0.1/24 dev lan
  ip -n $hv addr add 10.1.0.2/24 dev eth0
  ip -n $ha addr add 10.2.0.2/24 dev eth0
  ip -n $hv route add default via 10.1.0.1
  ip -n $ha route add default via 10.2.0.1
  # Each router translates what leaves by its public side and, as a home router does, drops what
  # arrives there unasked. Dropping it also keeps an early probe from the other side from leaving a
  # connection-tracking entry that would make the translation pick another port for our own probes.
  local r
  for r in $rv $ra; do
    ip netns exec $r sysctl -qw net.ipv4.ip_forward=1
    if [ $traducao = nft ]; then
      ip netns exec $r nft add table ip nat
      ip netns exec $r nft 'add chain ip nat saida { type nat hook postrouting priority 100; }'
      ip netns exec $r nft add rule ip nat saida oifname wan masquerade
      ip netns exec $r nft add table ip filtro
      ip netns exec $r nft 'add chain ip filtro entrada { type filter hook input priority 0; }'
      ip netns exec $r nft add rule ip filtro entrada iifname wan ct state new drop
      if [ "$perda" != 0 ]; then
        ip netns exec $r nft 'add chain ip filtro passagem { type filter hook forward priority 0; }'
        ip netns exec $r nft add rule ip filtro passagem numgen random mod 100 '<' "$perda" drop
      fi
    else
      ip netns exec $r iptables -t nat -A POSTROUTING -o wan -j MASQUERADE
      ip netns exec $r iptables -A INPUT -i wan -m conntrack --ctstate NEW -j DROP
      if [ "$perda" != 0 ]; then
        ip netns exec $r iptables -A FORWARD -m statistic --mode random \
          --probability "$(awk -v p="$perda" 'BEGIN{print p/100}')" -j DROP
      fi
    fi
  done
  echo "rede montada ($traducao, perda $perda%)" >&2
}

limpar_rede_nat() {
  local n
  for n in $hv $ha $rv $ra $pub; do ip netns del "$n" 2>/dev/null; done
}

# servidor_e_agente_nat SERVIDOR AGENTE PERDA [opções do agente...]: the test network, a temporary
# folder ($tmp, with s/, a/ and v/ for the three programs) removed on exit, our server on the
# public segment and an agent behind its router, both stopped on exit. Sets $pidServidor,
# $pidAgente, and the agent's $id and $senha. The caller adds its own children to $filhos.
servidor_e_agente_nat() {
  local servidor=$1 agente=$2 perda=$3
  shift 3
  tmp=$(mktemp -d /tmp/tq-nat.XXXXXX)
  filhos=()
  trap limpar_nat EXIT
  set -e
  montar_rede_nat "$perda"
  set +e
  mkdir -p "$tmp/s" "$tmp/a" "$tmp/v"
  ip netns exec $pub "$servidor" -host 203.0.113.1 -porta 7070 -dados "$tmp/s" 2>"$tmp/s.log" &
  pidServidor=$!
  filhos+=($!)
  for _ in $(seq 100); do grep -q "ouvindo em" "$tmp/s.log" && break; sleep 0.1; done
  XDG_CONFIG_HOME="$tmp/a" ip netns exec $ha "$agente" -servidor 203.0.113.1:7070 "$@" 2>"$tmp/a.log" &
  pidAgente=$!
  filhos+=($!)
  for _ in $(seq 300); do grep -q "conectado ao servidor" "$tmp/a.log" && break; sleep 0.1; done
  local conf="$tmp/a/TavelQuimora/agente.json"
  id=$(sed -n 's/.*"id": *"\([0-9]*\)".*/\1/p' "$conf")
  senha=$(sed -n 's/.*"senha": *"\([^"]*\)".*/\1/p' "$conf")
}

limpar_nat() {
  local p
  for p in "${filhos[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  limpar_rede_nat
  rm -rf "$tmp"
}
