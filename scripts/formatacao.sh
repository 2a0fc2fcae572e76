#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format (.clang-format at the root) makes of it;
# lists the files. `bash scripts/formatacao.sh --corrigir` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t arquivos < <(git ls-files '*.cpp' '*.hpp' 2>/dev/null || find src ferramentas testes bench fuzz recursos -name '*.[ch]pp')
if [[ ${1:-} == --corrigir ]]; then
  clang-format -i "${arquivos[@]}"
  exit 0
fi
ruins=()
for a in "${arquivos[@]}"; do
  clang-format --dry-run --Werror "$a" >/dev/null 2>&1 || ruins+=("$a")
done
if ((${#ruins[@]})); then
  echo "formatação diferente do .clang-format (bash scripts/formatacao.sh --corrigir):" >&2
  printf '  %s\n' "${ruins[@]}" >&2
  exit 1
fi
echo "formatação: ${#arquivos[@]} arquivos conferidos"
