#!/usr/bin/env bash
# Builds every fuzz harness in core/fuzz/ with libFuzzer and the
# sanitizers, then runs each one for a while: FUZZ_SECONDS each when set,
# else FUZZ_TOTAL_SECONDS (default 300) shared evenly, so a new harness does
# not lengthen the run. A harness names its seed folders in a
# "// fuzz-seeds: <path> [<path>...]" line; without one,
# core/readers/tests/fixtures/<name without fuzz_>/ is used when it exists;
# <harness>.dict beside it is used as the dictionary. New inputs go to
# build/fuzz/corpus/<harness>/, crashing inputs to build/fuzz/crashes/.
# Keep each crashing input as a fixture (for the 835 reader under
# core/readers/tests/fixtures/835/crashes/, where a test reads every file)
# and fix the fault.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SRC="$ROOT/core/fuzz"
OUT="$ROOT/build/fuzz"

shopt -s nullglob
harnesses=("$SRC"/fuzz_*.cpp)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "no fuzz harnesses"
  exit 0
fi
SECONDS_EACH="${FUZZ_SECONDS:-$(((${FUZZ_TOTAL_SECONDS:-300} + ${#harnesses[@]} - 1) / ${#harnesses[@]}))}"

cmake -S "$SRC" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
cmake --build "$OUT" -j 4

failed=()
for harness in "${harnesses[@]}"; do
  name="$(basename "$harness" .cpp)"
  seeds="$(sed -n 's|^// fuzz-seeds: *||p' "$harness" | head -n 1)"
  [ -n "$seeds" ] || seeds="core/readers/tests/fixtures/${name#fuzz_}"
  corpus="$OUT/corpus/$name"
  mkdir -p "$corpus" "$OUT/crashes"
  dirs=("$corpus")
  for seed in $seeds; do
    [ -d "$ROOT/$seed" ] && dirs+=("$ROOT/$seed")
  done
  extra=()
  [ -f "$SRC/$name.dict" ] && extra+=(-dict="$SRC/$name.dict")
  echo "== $name for ${SECONDS_EACH}s (seeds: ${seeds})"
  if ! "$OUT/$name" "${dirs[@]}" "${extra[@]}" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$OUT/crashes/$name-" 2>"$OUT/$name.log"; then
    tail -n 60 "$OUT/$name.log"
    failed+=("$name")
  else
    tail -n 12 "$OUT/$name.log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found failures in: ${failed[*]} (inputs in $OUT/crashes/)"
  exit 1
fi
