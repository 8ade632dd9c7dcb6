#!/usr/bin/env bash
# Instructions per 5v5 match step, counted by callgrind over a fixed run: a figure that repeats on a shared
# machine, where times do not. Usage: tools/bench-count.sh <bench tree> [ticks]
set -euo pipefail
tree=${1:?bench tree}
ticks=${2:-3600}
program="${tree}/bench/kovrat_step_count"
out="${tree}/callgrind.step_5v5.out"
rm -f "${out}"
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='kovrat::MatchSimulation::step(*)' \
  --callgrind-out-file="${out}" "${program}" "${ticks}" > "${tree}/callgrind.step_5v5.log" 2>&1 || {
  echo "bench-count: callgrind failed; its log is ${tree}/callgrind.step_5v5.log"
  tail -n 20 "${tree}/callgrind.step_5v5.log"
  exit 1
}
total=$(awk '/^(summary|totals):/ { print $2; exit }' "${out}")
if [[ -z "${total}" || "${total}" -eq 0 ]]; then
  echo "bench-count: no instructions were counted in MatchSimulation::step (see ${out})"
  exit 1
fi
state=$(grep -m1 '^ticks=' "${tree}/callgrind.step_5v5.log" || true)
echo "KOVRAT bench step_5v5_instructions_per_step=$((total / ticks)) (callgrind, ${ticks} ticks, ${state})"
