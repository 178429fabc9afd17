#!/usr/bin/env bash
# Formatting and lint: clang-format over the C++ sources, ESLint and Prettier
# over the page, and no import circles among the page's modules. A difference
# fails the run and prints the command that fixes it (or the circle).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
status=0

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format is not installed (Debian package clang-format)." >&2
  exit 1
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cpp.in' '*.hpp.in' | grep -v '\.gen\.')
unformatted=()
for file in "${sources[@]}"; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "These C++ files are not formatted:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Fix with: $format -i ${unformatted[*]}"
  status=1
else
  echo "clang-format: ${#sources[@]} files formatted"
fi

cd "$ROOT/desktop"
if ! npx --no-install eslint .; then
  echo "ESLint found problems. Fix with: (cd desktop && npx eslint --fix .)"
  status=1
else
  echo "eslint: clean"
fi
if ! npx --no-install prettier --check . >/dev/null; then
  npx --no-install prettier --list-different .
  echo "Prettier found unformatted files. Fix with: (cd desktop && npx prettier --write .)"
  status=1
else
  echo "prettier: clean"
fi
if ! node scripts/import-cycles.mjs; then
  echo "Break each circle: move what both files use into a module of its own."
  status=1
fi
exit $status
