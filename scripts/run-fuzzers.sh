#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS, starting from its committed seeds.
# New inputs go to fuzz-out/<target> (ignored by git); a crash fails the run and
# leaves its input in fuzz-out/ for a regression test.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")/.." && pwd)
status=0
for bin in "$here/$build"/fuzz/fuzz_*; do
  [[ -x $bin ]] || continue
  name=$(basename "$bin"); name=${name#fuzz_}
  seeds=$here/fuzz/corpus/$name
  out=$here/fuzz-out/$name
  mkdir -p "$out" "$seeds"
  echo "== fuzzing $name for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/" "$out" "$seeds" 2>"$out.log"; then
    echo "!! $name failed; see $out.log"; tail -n 40 "$out.log"; status=1
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$out.log" || true
  fi
done
exit $status
