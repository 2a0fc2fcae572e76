#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` into a temporary prefix and its layout, the
# desktop entry and the AppStream record validated, the .deb made by CPack and its contents and
# dependency line, lintian; then, as root, the package installed with apt-get, the installed
# program started (-h, and the panel on a private X server with a window manager, its window found
# by title and its X class compared with the desktop entry's), and the package removed. The
# machine is left as it was found: the package is removed however the test ends.
#   bash scripts/pacote/testar_deb.sh [pasta-de-compilação]   (build by default)
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$raiz/build}")
id=com.tavelquimora.Visualizador
tamanhos=(16 24 32 48 64 128 256)
tmp=$(mktemp -d)
instalado=false
pids=()
limpar() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if $instalado; then apt-get purge -y -qq visualizador >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap limpar EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

# The identity the program gives its windows, from the one place the code keeps it.
constante() { sed -n "s/.*$1 = \"\([^\"]*\)\".*/\1/p" "$raiz/src/plataforma/gtk/iniciar_gtk.hpp"; }
[[ $(constante idAplicativo) == "$id" ]] || falha "idAplicativo no código não é $id"
classe=$(constante classeJanelas)
[[ -n $classe ]] || falha "classeJanelas não encontrada no código"

cmake --build "$build" --target visualizador agente area_de_trabalho >/dev/null

# --- cmake --install --------------------------------------------------------------------------------
p=$tmp/prefixo
cmake --install "$build" --prefix "$p" >/dev/null
esperados=(bin/agente bin/visualizador share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/doc/visualizador/changelog.gz share/doc/visualizador/copyright share/man/man1/visualizador.1.gz
  share/man/man1/agente.1.gz)
for t in "${tamanhos[@]}"; do esperados+=("share/icons/hicolor/${t}x$t/apps/$id.png"); done
diff <(printf '%s\n' "${esperados[@]}" | sort) <(cd "$p" && find . -type f -printf '%P\n' | sort) ||
  falha "os arquivos instalados não são os esperados (< esperado, > instalado)"
for b in visualizador agente; do [[ -x $p/bin/$b ]] || falha "bin/$b não é executável"; done
for t in "${tamanhos[@]}"; do
  # Each size really is that size, with an alpha channel (the brand sits on transparency).
  f=$p/share/icons/hicolor/${t}x$t/apps/$id.png
  [[ $(identify -format '%wx%h %[channels]' "$f") == "${t}x$t srgba" ]] ||
    falha "$f: $(identify -format '%wx%h %[channels]' "$f"), esperado ${t}x$t srgba"
done
# The server only when asked for, and then only it.
cmake --install "$build" --prefix "$tmp/servidor" --component servidor >/dev/null
[[ $(cd "$tmp/servidor" && find . -type f -printf '%P\n') == bin/servidor ]] ||
  falha "o componente servidor não instala só bin/servidor"

entrada=$p/share/applications/$id.desktop
desktop-file-validate "$entrada"
valor() { sed -n "s/^$1=//p" "$entrada"; }
[[ $(valor Name) == "Tavel Quimora" ]] || falha "Name da entrada: $(valor Name)"
[[ $(valor Exec) == visualizador ]] || falha "Exec da entrada: $(valor Exec)"
[[ $(valor Icon) == "$id" ]] || falha "Icon da entrada: $(valor Icon)"
[[ $(valor StartupWMClass) == "$classe" ]] || falha "StartupWMClass $(valor StartupWMClass), janelas $classe"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml"
versao=$(sed -n 's/^project(visualizador VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
grep -q "<release version=\"$versao\"" "$p/share/metainfo/$id.metainfo.xml" ||
  falha "o registro AppStream não traz a versão $versao"

# --- the .deb ----------------------------------------------------------------------------------------
rm -f "$build"/visualizador_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/visualizador_"$versao"_*.deb)
conteudo=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort)
diff <(printf 'usr/%s\n' "${esperados[@]}" | sort) <(echo "$conteudo") ||
  falha "o conteúdo do .deb não é o esperado (< esperado, > no pacote)"
depende=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depende"
# Computed from the binaries: the libraries they link against, each with a minimum version.
mapfile -t dependencias < <(tr ',' '\n' <<<"$depende" | sed 's/^ *//')
for lib in libc6 libstdc++6 libgtk-3-0 libcairo2 libssl3 libturbojpeg0 libpng16-16 libsecret-1-0 libglib2.0-0; do
  achou=false
  for d in "${dependencias[@]}"; do [[ $d == "$lib (>= "?*")" ]] && achou=true; done
  $achou || falha "Depends sem $lib (com versão mínima)"
done
# The agent's X display input and capture (libxtst6 declares no minimum version).
for lib in libxtst6 libxdamage1 libxfixes3 libxrandr2; do
  [[ ,$depende, == *[,\ ]"$lib"[,\ ]* ]] || falha "Depends sem $lib, que o agente usa com -tela x11"
done
[[ ,$depende, != *libsqlite3* ]] || falha "Depends traz libsqlite3, que só o servidor usa"
[[ $(dpkg-deb -f "$deb" Section) == net ]] || falha "Section não é net"
[[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || falha "sem Maintainer"
echo "pacote: $(stat -c %s "$deb") bytes; instalado: $(dpkg-deb -f "$deb" Installed-Size) KiB"
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"

# --- installed as root -------------------------------------------------------------------------------
if ((EUID != 0)); then
  echo "== SKIP: instalar o pacote pede root"
  exit 0
fi
if dpkg-query -W -f='${Status}' visualizador 2>/dev/null | grep -q "ok installed"; then
  falha "o pacote visualizador já está instalado nesta máquina; não o substituo"
fi
instalado=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
[[ -x /usr/bin/visualizador && -x /usr/bin/agente && ! -e /usr/bin/servidor ]] ||
  falha "os executáveis instalados não estão em /usr/bin"
/usr/bin/visualizador -h >"$tmp/ajuda.txt" 2>&1 || falha "visualizador -h saiu com erro: $(cat "$tmp/ajuda.txt")"
grep -q -- "-id" "$tmp/ajuda.txt" || falha "visualizador -h não mostra as opções: $(cat "$tmp/ajuda.txt")"

# The installed panel, with a home of its own: the user's settings are not touched.
mkdir -p "$tmp/casa"
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || falha "Xvfb não subiu: $(cat "$tmp/xvfb.log")"
export DISPLAY=:$(cat "$tmp/display")
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
# Ready once it names itself on the root window, as a compliant window manager does.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
env HOME="$tmp/casa" XDG_CONFIG_HOME="$tmp/casa/.config" XDG_DATA_HOME="$tmp/casa/.local/share" \
  XDG_CACHE_HOME="$tmp/casa/.cache" /usr/bin/visualizador >"$tmp/painel.log" 2>&1 &
painel=$!
pids+=("$painel")
janela=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tavel Quimora - Veltrano$' | head -1) ||
  falha "a janela do painel instalado não apareceu: $(cat "$tmp/painel.log")"
# The desktop groups the running panel under its launcher by this class.
wm=$(xprop -id "$janela" WM_CLASS)
[[ $wm == "WM_CLASS(STRING) = \"$id\", \"$classe\"" ]] || falha "classe da janela: $wm"
# Closed as a user does, through the window manager.
xdotool windowactivate --sync "$janela" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$painel" 2>/dev/null || break; sleep 0.1; done
kill -0 "$painel" 2>/dev/null && falha "o painel não fechou com Alt+F4"
wait "$painel" || falha "o painel saiu com erro: $(cat "$tmp/painel.log")"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq visualizador >/dev/null
instalado=false
[[ -z $(dpkg -L visualizador 2>/dev/null) ]] || falha "dpkg -L visualizador ainda lista arquivos"
for f in /usr/bin/visualizador /usr/bin/agente "/usr/share/applications/$id.desktop" \
  "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/metainfo/$id.metainfo.xml"; do
  [[ ! -e $f ]] || falha "$f ficou depois de remover o pacote"
done
echo "== pacote Debian: ok"
