#!/usr/bin/env bash
# Installs what is needed, checks the formatting, builds, runs every test, and runs each
# fuzz target briefly, so that a regression in what reads untrusted input shows here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
python3 scripts/check-layers.py
scripts/build.sh
ctest --preset default
scripts/fuzz.sh 15
