# shellcheck shell=bash
# Sourced by the side-by-side scripts that time whole processes: both sides
# run interleaved (a, b, a, b ...), so a machine that gets busier or quieter
# during the run weighs on both alike; each side gets the median and the
# spread (min to max) of its runs in ms.

# Wall time of one run of a command in microseconds; its output is dropped.
run_us() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# "median min max" in ms with two decimals, of microsecond values on stdin.
summarise() {
  sort -n | awk '{a[NR] = $1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.2f %.2f %.2f\n", m / 1000, a[1] / 1000, a[NR] / 1000
  }'
}

# compare RUNS NAME_A NAME_B -- COMMAND_A... -- COMMAND_B...
# Times both commands RUNS times each, interleaved, after one warm-up run of
# each, and prints a line per side and the ratio of the medians (A / B).
compare() {
  local runs=$1 name_a=$2 name_b=$3
  shift 3
  [[ $1 == -- ]] && shift
  local a=() b=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  run_us "${a[@]}" >/dev/null
  run_us "${b[@]}" >/dev/null
  local ta=() tb=()
  for ((i = 0; i < runs; i++)); do
    ta+=("$(run_us "${a[@]}")")
    tb+=("$(run_us "${b[@]}")")
  done
  local sa sb
  sa=$(printf '%s\n' "${ta[@]}" | summarise)
  sb=$(printf '%s\n' "${tb[@]}" | summarise)
  read -r ma mina maxa <<<"$sa"
  read -r mb minb maxb <<<"$sb"
  printf '  %-34s median %9.2f ms  (min %.2f, max %.2f, %d runs)\n' "$name_a" "$ma" "$mina" "$maxa" "$runs"
  printf '  %-34s median %9.2f ms  (min %.2f, max %.2f, %d runs)\n' "$name_b" "$mb" "$minb" "$maxb" "$runs"
  awk -v a="$ma" -v b="$mb" -v na="$name_a" -v nb="$name_b" 'BEGIN {
    if (a <= b) printf "  %s is %.2fx faster than %s\n", na, b / a, nb
    else printf "  %s is %.2fx slower than %s\n", na, a / b, nb
  }'
}

# best_of_three_ms [--before FUNCTION] COMMAND...
# The smallest wall time in ms of three runs of COMMAND (its output dropped);
# FUNCTION, when given, runs untimed before each run.
best_of_three_ms() {
  local before=: best=0 us
  if [[ $1 == --before ]]; then
    before=$2
    shift 2
  fi
  for _ in 1 2 3; do
    "$before"
    us=$(run_us "$@")
    if ((best == 0 || us < best)); then best=$us; fi
  done
  echo $((best / 1000))
}
