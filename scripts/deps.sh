# The Debian packages the build, the tests and the demo need, and those only CI's other
# checks need (clang for the fuzzers, clang-format); installs the missing ones.
VELNAR_PACKAGES=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpolyclipping-dev libfreetype-dev libfontconfig-dev fonts-liberation libpng-dev
)
VELNAR_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
VELNAR_FORMAT_PACKAGES=(clang-format-14)

# velnar_install_missing [package...]: those packages, or VELNAR_PACKAGES.
velnar_install_missing() {
  local wanted=("$@") missing=()
  [ ${#wanted[@]} -eq 0 ] && wanted=("${VELNAR_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
