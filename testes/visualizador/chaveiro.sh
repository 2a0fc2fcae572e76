#!/usr/bin/env bash
# testes_visualizador's keyring tests under private session buses: Chaveiro* on one with
# gnome-keyring, unlocked with a test password, and SemChaveiro.BarramentoSemOServico on one with no
# Secret Service.
# The buses start nothing on demand, and HOME and the XDG folders point into a temporary folder for
# every program started here, so that the keyring of whoever runs this is never touched.
#   chaveiro.sh <testes_visualizador>
# Exit 77 with the reason on the last line of standard output when this host lacks the programs.
set -u
pular() { echo "$1"; exit 77; }

if [ "${1:-}" = --no-barramento ]; then
  # Inside dbus-run-session: sim (with the keyring) or nao, then the test binary.
  servico=$2 bin=$3
  export CHAVEIRO_TESTE_BARRAMENTO=$DBUS_SESSION_BUS_ADDRESS CHAVEIRO_TESTE_SERVICO=$servico
  if [ "$servico" = nao ]; then
    # On its own: a process stops asking a bus that once did not answer, as ArquivoGuardaAChave's
    # last case leaves it.
    exec "$bin" --gtest_filter='SemChaveiro.BarramentoSemOServico'
  fi
  printf %s senha-de-teste | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  chaveiro=$!
  trap 'kill $chaveiro 2>/dev/null; wait $chaveiro 2>/dev/null' EXIT
  tem_dono() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
  }
  for _ in $(seq 100); do
    tem_dono && break
    sleep 0.1
  done
  tem_dono || { echo "o gnome-keyring-daemon não apareceu no barramento" >&2; exit 1; }
  # The locked keyring last and on its own: nothing unlocks it again.
  "$bin" --gtest_filter='Chaveiro.*' && "$bin" --gtest_filter='ChaveiroTrancado.*'
  exit
fi

bin=$1
command -v dbus-run-session >/dev/null || pular "sem dbus-run-session (pacote dbus-daemon)"
command -v dbus-send >/dev/null || pular "sem dbus-send (pacote dbus-bin)"
command -v gnome-keyring-daemon >/dev/null || pular "sem gnome-keyring-daemon (pacote gnome-keyring)"

tmp=$(mktemp -d /tmp/tq-chaveiroXXXXXX) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/home" "$tmp/config" "$tmp/dados" "$tmp/cache" "$tmp/run"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/dados XDG_CACHE_HOME=$tmp/cache \
  XDG_RUNTIME_DIR=$tmp/run
unset DBUS_SESSION_BUS_ADDRESS
# No service folders: only what is started here is on the bus (no prompter either).
cat >"$tmp/sessao.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

falhou=0
for servico in sim nao; do
  echo "== barramento de teste, serviço: $servico"
  dbus-run-session --config-file="$tmp/sessao.conf" -- bash "$0" --no-barramento $servico "$bin" || falhou=1
done
exit $falhou
