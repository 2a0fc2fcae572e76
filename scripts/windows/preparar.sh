#!/usr/bin/env bash
# Makes this Debian machine ready for the Windows build: the MinGW-w64 toolchain (posix threads),
# Wine, nasm and the MinGW zlib from Debian, then OpenSSL 3, libjpeg-turbo (with the TurboJPEG API)
# and libpng cross-built as static libraries from Debian's own source packages into a cache outside
# the clone, ${CACHE_WINDOWS:-/var/cache/visualizador-windows}/<key>. The key covers this script, the
# toolchain file, the toolchain's package versions and the source versions, so a rerun with the same
# ones finds the cache and takes seconds. Each step's time goes to standard error; the prefix, for
# cmake/mingw-w64.cmake, is the one line on standard output. Run as root.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${CACHE_WINDOWS:-/var/cache/visualizador-windows}
alvo=x86_64-w64-mingw32
# Builds share the machine: the lowest priority and two jobs at most.
jobs=2
gentil=(nice -n 19)

etapa() {  # nome, comando...: runs the command and prints how long it took
  local nome=$1 inicio=$SECONDS; shift
  "$@"
  echo "== ${nome}: $((SECONDS - inicio)) s" >&2
}

# Everything a step prints goes to standard error: standard output is the prefix alone.
exec 3>&1 1>&2

# --- toolchain and tools ---------------------------------------------------------------------------
pacotes=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev wine64 nasm dpkg-dev cmake ninja-build pkg-config nlohmann-json3-dev)
instalar_pacotes() {
  local falta=() p
  for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || falta+=("$p")
  done
  ((${#falta[@]})) || return 0
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${falta[@]}" >/dev/null
}
etapa "pacotes (toolchain, wine64, nasm, zlib)" instalar_pacotes

# --- source packages -------------------------------------------------------------------------------
# deb-src lines for the suites this machine already installs from (its own mirror, read from apt),
# leaving out the security suite, whose newest sources are not always served. The sources come
# from the release itself (-t), whose versions the key records.
# shellcheck disable=SC1091
codinome=$(. /etc/os-release && echo "$VERSION_CODENAME")
lista_fontes=/etc/apt/sources.list.d/visualizador-windows-fontes.sources
fontes=(openssl libjpeg-turbo libpng1.6)
versao_fonte() {  # pacote: the version `apt-get source -t` would fetch, from the local lists
  apt-get source --print-uris -t "$codinome" "$1" 2>/dev/null | sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" | head -1
}
preparar_fontes() {
  [[ -n $(versao_fonte openssl) ]] && return 0
  if [[ ! -f $lista_fontes ]]; then
    local uris
    uris=$(apt-cache policy | awk -v s="$codinome" '$3 == s "/main" && $4 == "amd64" { print $2 }' | sort -u)
    [[ -n $uris ]] || { echo "no apt source for $codinome/main on this machine" >&2; return 1; }
    {
      echo "# Source packages for scripts/windows/preparar.sh (cross-built Windows libraries)."
      echo "Types: deb-src"
      echo "URIs: $uris"
      echo "Suites: $codinome $codinome-updates"
      echo "Components: main"
      [[ -f /usr/share/keyrings/debian-archive-keyring.gpg ]] &&
        echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    } >"$lista_fontes"
  fi
  apt-get update -qq
  [[ -n $(versao_fonte openssl) ]] || { echo "apt has no source for openssl in $codinome" >&2; return 1; }
}
etapa "listas de fontes" preparar_fontes

# --- the cache key ---------------------------------------------------------------------------------
partes=$(
  echo "script $(sha256sum <"${BASH_SOURCE[0]}" | cut -c1-16)"
  echo "toolchain-file $(sha256sum <"$raiz/cmake/mingw-w64.cmake" | cut -c1-16)"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev nasm nlohmann-json3-dev cmake
  for f in "${fontes[@]}"; do echo "fonte $f $(versao_fonte "$f")"; done
)
chave=$(sha256sum <<<"$partes" | cut -c1-20)
prefixo=$cache/$chave
marca=$prefixo/chave.txt

mkdir -p "$cache"
exec 9>"$cache/.trava"
etapa "trava do cache" flock 9

if [[ -f $marca ]]; then
  echo "cache: $prefixo" >&2
  echo "$prefixo" >&3
  exit 0
fi

# --- the build -------------------------------------------------------------------------------------
# Half a build from an earlier run is thrown away (this one's or another key's: the lock is held):
# only the key, written last, vouches for a prefix.
for velho in "$cache"/*/; do
  [[ -f $velho/chave.txt ]] || rm -rf "${velho%/}"
done
mkdir -p "$prefixo" "$prefixo.obra"
obra=$prefixo.obra
trap 'rm -rf "$obra"' EXIT

quieto() {  # comando...: its output in a log, shown only when it fails
  local log
  log=$(mktemp "$obra/log.XXXXXX")
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; return 1; }
}
pasta() { find "$obra" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1; }

baixar() {
  (cd "$obra" && quieto apt-get source -t "$codinome" "${fontes[@]}")
}
etapa "fontes (apt-get source)" baixar

construir_openssl() (
  cd "$(pasta openssl)"
  quieto "${gentil[@]}" ./Configure mingw64 no-shared no-tests --cross-compile-prefix=$alvo- \
    CC=gcc-posix CXX=g++-posix --prefix="$prefixo" --libdir=lib
  quieto "${gentil[@]}" make -j$jobs build_libs
  quieto make install_dev
)
etapa "OpenSSL" construir_openssl

construir_libjpeg_turbo() {
  quieto cmake -S "$(pasta libjpeg-turbo)" -B "$obra/jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64.cmake" -DPREFIXO_WINDOWS="$prefixo" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixo" -DCMAKE_INSTALL_LIBDIR:PATH=lib \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  quieto "${gentil[@]}" cmake --build "$obra/jpeg" -j$jobs
  quieto cmake --install "$obra/jpeg"
}
etapa "libjpeg-turbo" construir_libjpeg_turbo

# Against the MinGW zlib that Debian ships (libz.a in the toolchain's own sysroot).
construir_libpng() (
  cd "$(pasta libpng1.6)"
  quieto "${gentil[@]}" ./configure --host=$alvo CC=$alvo-gcc-posix --prefix="$prefixo" \
    --disable-shared --enable-static
  quieto "${gentil[@]}" make -j$jobs install
)
etapa "libpng" construir_libpng

# nlohmann/json is headers only: Debian's own, with its CMake package, copied in so that the find
# root sees it and nothing else of the host.
copiar_nlohmann() {
  mkdir -p "$prefixo/include" "$prefixo/share/cmake"
  cp -a /usr/include/nlohmann "$prefixo/include/"
  cp -a /usr/share/cmake/nlohmann_json "$prefixo/share/cmake/"
}
etapa "nlohmann-json" copiar_nlohmann

# What the project will link, linked once through the .pc files: a cache that cannot link is
# not written.
verificar() {
  cat >"$obra/verificar.c" <<'EOF'
#include <openssl/ssl.h>
#include <png.h>
#include <turbojpeg.h>
int main(void) {
  SSL_CTX* c = SSL_CTX_new(TLS_client_method());
  tjhandle j = tjInitCompress();
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  return !(c && j && p);
}
EOF
  local flags
  flags=$(PKG_CONFIG_LIBDIR="$prefixo/lib/pkgconfig:/usr/$alvo/lib/pkgconfig" PKG_CONFIG_PATH='' \
    pkg-config --static --cflags --libs openssl libturbojpeg libpng)
  # shellcheck disable=SC2086
  quieto $alvo-gcc-posix -static "$obra/verificar.c" -o "$obra/verificar.exe" $flags
}
etapa "ligação de verificação" verificar

rm -rf "${prefixo:?}/share/man" "${prefixo:?}/share/doc" "${prefixo:?}/bin"
echo "$partes" >"$marca.tmp"
mv "$marca.tmp" "$marca"
echo "cache: $prefixo (novo)" >&2
echo "$prefixo" >&3
