#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Arguments are passed to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"
exec "${VANTREL_BUILD_DIR:-$ROOT/build}/app/vantrel" "$@"
