#!/usr/bin/env bash
# The intake's concurrency tests under ThreadSanitizer: the queue filled from
# several threads at once, and the watched folder changed while it is polled.
# Builds only incoming_tests, in a build folder of its own.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build/tsan"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVIAL_BUILD_HOST=ON -DQUORVIAL_BUILD_PAGE=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$BUILD" --target incoming_tests -j 4

# Fail on the first report; no suppressions.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$BUILD/src/incoming/incoming_tests" --gtest_filter='Concurrency.*'
