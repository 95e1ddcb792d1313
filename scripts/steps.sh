# Sourced by the project's scripts: the number of parallel jobs, and the steps they
# announce (install, configure, build, test) with the time since the script began,
# each step showing its own tool's progress.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a positive number of parallel jobs, not '$jobs'" >&2
  exit 2
fi
# A script that another one runs keeps counting from the first one's start.
export ZRKEEL_STEPS_BEGAN=${ZRKEEL_STEPS_BEGAN:-$(date +%s)}

step() {
  local elapsed=$(($(date +%s) - ZRKEEL_STEPS_BEGAN))
  printf '== %s  [%d:%02d]\n' "$*" $((elapsed / 60)) $((elapsed % 60))
}

# configure DIR CMAKE-ARGS...: status lines left out, warnings and errors shown.
configure() {
  local dir=$1
  shift
  step "configure ${dir#"$root"/} $*"
  cmake -S "$root" -B "$dir" --log-level=NOTICE "$@"
}

# build DIR [TARGET...]
build() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  step "build ${dir#"$root"/}${1:+ ($*)}"
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
}

# run_tests DIR [CTEST-ARGS...]; then one line for each test skipped for a missing part,
# with what it lacks (ctest itself lists skips without their reasons).
run_tests() {
  local dir=$1
  shift
  step "test ${dir#"$root"/}${1:+ ($*)}"
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300 "$@" || status=$?
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } / is missing: / { print "skipped " name ": " $0 }' \
    "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u
  return $status
}
