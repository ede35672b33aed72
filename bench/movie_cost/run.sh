#!/usr/bin/env bash
# Builds the default (optimised) build's movie cost benchmark and runs it under a virtual X
# server, where Mesa draws OpenGL in software (llvmpipe): bash bench/movie_cost/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset default ${MIRATY_HOST_DIR:+-DMIRATY_HOST_DIR="$MIRATY_HOST_DIR"} >/dev/null
cmake --build --preset default --target bench_movie_cost -j "${JOBS:-4}" >/dev/null
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 2560x1440x24 +extension GLX" \
  build/stage/bin/bench_movie_cost "$@"
