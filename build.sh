#!/usr/bin/env bash
# One entry point for setting up, building, testing and the demo.
#   ./build.sh test       install what is missing, build, run every test
#   ./build.sh sanitize   the same suite under AddressSanitizer and UBSan
#   ./build.sh demo       build and start convert103 on a demo directory
#   ./build.sh build      build only (release)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(cmake g++ make pkg-config libncurses-dev libgtest-dev libbenchmark-dev
          libvterm-dev clang ncurses-term)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

configure_and_build() {  # dir, extra cmake args...
  local dir=$1; shift
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S "$ROOT" -B "$dir" -DHHG_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

run_tests() {  # dir
  (cd "$1" && ctest --output-on-failure -j "$(jobs)" --timeout 900)
}

case "${1:-test}" in
  test)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    run_tests build/release
    ;;
  sanitize)
    install_missing
    configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DHHG_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      run_tests build/sanitize
    ;;
  build)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    ;;
  demo)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
    exec "$ROOT/tools/demo.sh" "$ROOT/build/release"
    ;;
  *)
    echo "usage: $0 [test|sanitize|build|demo]" >&2
    exit 2
    ;;
esac
