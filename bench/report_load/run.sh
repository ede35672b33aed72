#!/usr/bin/env bash
# The report service under load on both backends: 10 000 report cards from 50 concurrent
# clients to SQLite, undisturbed and under attack, then the same to a throwaway PostgreSQL
# server started here (and stopped at the end). Arguments: [posts] [clients].
set -euo pipefail
cd "$(dirname "$0")/../.."
posts=${1:-10000}
clients=${2:-50}
source bench/common/both_backends.sh
on_both_backends bench_report_load "$posts" "$clients"
