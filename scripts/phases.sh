# Named phases for a test script, sourced by it: the phases asked for on
# its command line (all when none), a check of each name, and the time each
# took.
#
#   . scripts/phases.sh NAME PHASE...   then   phases_chosen "$@"
#   want PHASE           whether the phase was asked for
#   phase PHASE WHAT     starts a phase (the one before ends)
#   phases_done          ends the last and says what each took

phases_script=$1
shift
all_phases=("$@")

phases_chosen() {
  phases=("$@")
  [ ${#phases[@]} -gt 0 ] || phases=("${all_phases[@]}")
  local p
  for p in "${phases[@]}"; do
    [[ " ${all_phases[*]} " == *" $p "* ]] ||
      { echo "$phases_script: unknown phase '$p' (phases: ${all_phases[*]})" >&2; exit 2; }
  done
}

want() { [[ " ${phases[*]} " == *" $1 "* ]]; }

timings=()
phase_start=$SECONDS
phase() {
  [ -z "${phase_name:-}" ] || timings+=("$phase_name $((SECONDS - phase_start)) s")
  phase_name=$1
  phase_start=$SECONDS
  echo "== $1: $2"
}

phases_done() {
  phase done "all"
  local IFS=,
  echo "$phases_script: phases took ${timings[*]}"
}
