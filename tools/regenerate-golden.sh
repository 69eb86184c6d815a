#!/usr/bin/env bash
# Regenerates the golden outputs of tests/golden from this tree's programs,
# traces (the scripted level's unbroken and resumed among them), pictures and
# the film, after a deliberate change of the world's rules, of the films, of
# the renderer, of the screen, of the dialogs or of the sample data (say which
# in the commit):
#   tools/regenerate-golden.sh [BUILD-DIRECTORY]    (default build-test)
# The build directory is configured when missing and brought up to date.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-test}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j 8 --target tools_tests world_trace shell_tests
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CORVANE_REGENERATE_GOLDEN=1 \
  "$build/tests/tools_tests" --gtest_filter='WorldTraceGolden.*:RenderGolden.*:ComposedGolden.*:DialogGolden.*' --gtest_brief=1
# The golden film after the traces: its first level is the playthrough's.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CORVANE_REGENERATE_GOLDEN=1 \
  "$build/tests/shell_tests" --gtest_filter='FilmGolden.*' --gtest_brief=1
git status --short tests/golden
