#!/usr/bin/env bash
# The setup program under Wine, as a user runs it silently: after `/S` the executables are in the
# user's programs folder, the Start-menu shortcut and the "Apps & features" key are there and the
# installed visualizador.exe answers -h; after the registered uninstaller's `/S` all of it is gone
# and the user's settings folder is still there with what it held.
#   bash scripts/windows/testar_instalador.sh PASTA   (the Windows build folder; its Wine prefix)
set -euo pipefail
pasta=$(realpath "$1")
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
export WINEPREFIX=${WINEPREFIX:-$pasta/wine} WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
chave='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TavelQuimora'
falha() { echo "FALHA: $*" >&2; exit 1; }
# A Windows folder of the prefix's user, as a Linux path.
pasta_windows() { "$wine" winepath -u "$("$wine" cmd /c echo "%$1%" | tr -d '\r')" | tr -d '\r'; }
esperar_sumir() {  # arquivo: the uninstaller runs on from a copy of itself after its first process ends
  for _ in $(seq 300); do [[ -e $1 ]] || return 0; sleep 0.2; done
  return 1
}

cmake --build "$pasta" --target instalador >/dev/null
instalador=$(ls "$pasta"/tavel-quimora-*-instalador.exe)
echo "instalador: $(stat -c %s "$instalador") bytes"
local_=$(pasta_windows LOCALAPPDATA)
roaming=$(pasta_windows APPDATA)
destino="$local_/Programs/Tavel Quimora"
atalho="$roaming/Microsoft/Windows/Start Menu/Programs/Tavel Quimora.lnk"
[[ ! -e $destino ]] || falha "$destino existe antes de instalar"

# The user's settings, there before the installation, must outlive the uninstallation.
mkdir -p "$roaming/TavelQuimora"
ajustes=$roaming/TavelQuimora/instalador-teste.json
echo '{"servidor": "localhost:7070"}' >"$ajustes"
trap 'rm -f "$ajustes"' EXIT

"$wine" "$instalador" /S
programas=(visualizador.exe desinstalar.exe)
[[ -e $pasta/ferramentas/agente.exe ]] && programas+=(agente.exe)
for f in "${programas[@]}"; do [[ -f $destino/$f ]] || falha "$destino/$f não foi instalado"; done
[[ -f $atalho ]] || falha "sem atalho no menu Iniciar ($atalho)"
registro=$("$wine" reg query "$chave" | tr -d '\r') || falha "sem a chave $chave"
for valor in DisplayName DisplayVersion Publisher DisplayIcon InstallLocation UninstallString \
  QuietUninstallString EstimatedSize; do
  grep -q "^ *$valor " <<<"$registro" || falha "a chave de desinstalação não tem $valor"
done
grep -q 'UninstallString *REG_SZ *"C:\\.*\\Tavel Quimora\\desinstalar.exe"$' <<<"$registro" ||
  falha "UninstallString não aponta o desinstalador instalado: $registro"
ajuda=$("$wine" "$destino/visualizador.exe" -h 2>&1 | tr -d '\r') || falha "visualizador.exe -h saiu com erro: $ajuda"
grep -q -- "-id" <<<"$ajuda" || falha "visualizador.exe -h não mostra as opções: $ajuda"

# The installed executables carry the brand icon and the version information.
recursos=$(x86_64-w64-mingw32-windres -i "$destino/visualizador.exe" -O rc 2>&1) ||
  falha "não li os recursos de visualizador.exe: $recursos"
grep -q '^1 14 /\* RT_GROUP_ICON \*/' <<<"$recursos" || falha "visualizador.exe sem ícone"
grep -q 'Has 7 elements' <<<"$recursos" || falha "o ícone de visualizador.exe não traz os 7 tamanhos"
versao=$(basename "$instalador" | sed 's/^tavel-quimora-\(.*\)-instalador.exe$/\1/')
for v in '"ProductName", "Tavel Quimora"' "\"FileVersion\", \"$versao\"" '"OriginalFilename", "visualizador.exe"'; do
  grep -q "VALUE $v" <<<"$recursos" || falha "a informação de versão de visualizador.exe não traz $v"
done

"$wine" "$destino/desinstalar.exe" /S
esperar_sumir "$destino/desinstalar.exe" || falha "o desinstalador não terminou"
esperar_sumir "$destino" || falha "$destino ficou depois de desinstalar"
[[ ! -e $atalho ]] || falha "o atalho ficou depois de desinstalar"
"$wine" reg query "$chave" >/dev/null 2>&1 && falha "a chave $chave ficou depois de desinstalar"
[[ -f $ajustes ]] || falha "a desinstalação apagou os ajustes do usuário"
echo "== instalador Windows: ok"
