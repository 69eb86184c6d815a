#!/usr/bin/env bash
# Builds a release build and runs the game from this directory, where ./data holds the sample scenario.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
# The game and the scenario builder only: the tests' and fuzzers' programs are ./test.sh's.
cmake --build build-release -j "$(nproc)" --target corvane build_scenario
# The sample scenario is written afresh from its level descriptions each time.
build-release/tools/build_scenario data
exec build-release/corvane "$@"
