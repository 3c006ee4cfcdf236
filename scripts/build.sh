# VELNAR_JOBS: parallel build and test jobs (default: every core).
VELNAR_JOBS=${VELNAR_JOBS:-$(nproc)}

# velnar_build <dir> [cmake options...]: configures and builds the whole tree in <dir>.
velnar_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$VELNAR_JOBS"
}
