#!/usr/bin/env bash
# Installs what is needed, checks the formatting, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
python3 scripts/check-layers.py
scripts/build.sh
ctest --preset default
