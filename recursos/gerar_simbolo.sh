#!/usr/bin/env bash
# Rebuilds recursos/simbolo.png from recursos/gerar_simbolo.cpp.
set -euo pipefail
aqui="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O1 -Wall -Wextra "$aqui/gerar_simbolo.cpp" -o "$tmp/gerar_simbolo" $(pkg-config --cflags --libs cairo)
"$tmp/gerar_simbolo" "$aqui/simbolo.png"
