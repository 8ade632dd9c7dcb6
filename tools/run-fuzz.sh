#!/usr/bin/env bash
# Runs every fuzz target of a fuzz tree for a while, each from its seeds and its corpus so far.
# Usage: tools/run-fuzz.sh <fuzz tree> <seconds per target>
set -uo pipefail
tree=${1:?fuzz tree}
seconds=${2:?seconds per target}
seeds="${tree}/fuzz-seeds"
corpus="${tree}/fuzz-corpus"
findings="${tree}/fuzz-findings"
mkdir -p "${corpus}" "${findings}"
"${tree}/tests/fuzz/kovrat_make_fuzz_seeds" "${seeds}" || exit 1

passed=0
failed=0
for target in "${tree}"/tests/fuzz/kovrat_fuzz_*; do
  [[ -f "${target}" && -x "${target}" ]] || continue
  name=${target##*/kovrat_fuzz_}
  mkdir -p "${corpus}/${name}" "${seeds}/${name}"
  if QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "${target}" -max_total_time="${seconds}" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="${findings}/${name}-" \
       "${corpus}/${name}" "${seeds}/${name}" > "${tree}/fuzz-${name}.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz: ${name} found a fault; the input is in ${findings}, the log in ${tree}/fuzz-${name}.log"
    tail -n 30 "${tree}/fuzz-${name}.log"
  fi
done
echo "fuzz: ${passed} passed, ${failed} failed"
[[ ${failed} -eq 0 ]]
