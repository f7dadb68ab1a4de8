#!/usr/bin/env bash
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer in a second build
# folder (build-asan/) and runs every test suite there. Any report fails the run: undefined
# behaviour stops the process, and the logs are searched for reports as well.
# Leak reports are off: the Qt and font libraries keep caches until exit by design.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VANTREL_ASAN_BUILD_DIR:-$ROOT/build-asan}"
JOBS="${VANTREL_JOBS:-$(nproc)}"

bash "$ROOT/scripts/setup.sh"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$BUILD_DIR"
LOG="$BUILD_DIR/sanitize-ctest.log"
# The embedded browser's suite (label webengine) is left out: the engine is a prebuilt library
# of its own with its own allocator and helper processes, not built for the sanitizers.
if ! ctest --output-on-failure -j "$JOBS" -LE webengine "$@" 2>&1 | tee "$LOG"; then
  echo "The test suite failed under the sanitizers" >&2
  exit 1
fi
if grep -E "ERROR: AddressSanitizer|runtime error:|ERROR: UndefinedBehaviorSanitizer" "$LOG" >/dev/null; then
  echo "A sanitizer reported a fault (see $LOG)" >&2
  exit 1
fi
