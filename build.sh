#!/usr/bin/env bash
# One entry point for setting up, building, testing and the demo.
#   ./build.sh test       install what is missing, build, run every test
#   ./build.sh sanitize   the same suite under AddressSanitizer and UBSan
#   ./build.sh demo       build the programs and start convert103 on a demo
#                         directory (no test packages, no tests compiled)
#   ./build.sh build      build everything, tests included (release)
#   ./build.sh package    build the Debian package in build/package
#   ./build.sh fuzz       build the libFuzzer targets with clang and run each
#                         for FUZZ_SECONDS (default 60)
#   ./build.sh format     check the sources against .clang-format (changes
#                         nothing)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

# The Debian packages each command needs.
PROGRAM_PACKAGES=(cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev)
TEST_PACKAGES=("${PROGRAM_PACKAGES[@]}" libgtest-dev libbenchmark-dev libvterm-dev
               ncurses-term dpkg-dev man-db lintian bash-completion)
PACKAGE_PACKAGES=("${PROGRAM_PACKAGES[@]}" dpkg-dev)
FUZZ_PACKAGES=("${PROGRAM_PACKAGES[@]}" clang)
FORMAT_PACKAGES=(clang-format)

install_missing() {  # packages...
  local missing=()
  for p in "$@"; do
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

build_jobs() { nproc 2>/dev/null || echo 2; }

configure_and_build() {  # dir, extra cmake args...
  local dir=$1; shift
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S "$ROOT" -B "$dir" -DHHG_WERROR=$werror "$@" >/dev/null
  cmake --build "$dir" -j "$(build_jobs)"
}

run_tests() {  # dir
  (cd "$1" && ctest --output-on-failure -j "$(build_jobs)" --timeout 900)
}

case "${1:-test}" in
  test)
    install_missing "${TEST_PACKAGES[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
    run_tests build/release
    ;;
  sanitize)
    install_missing "${TEST_PACKAGES[@]}"
    configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DHHG_SANITIZE=ON -DBUILD_TESTING=ON
    # LeakSanitizer on: every test program and every program the tests run
    # must free what it allocates.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      run_tests build/sanitize
    ;;
  build)
    install_missing "${TEST_PACKAGES[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
    ;;
  package)
    install_missing "${PACKAGE_PACKAGES[@]}"
    configure_and_build build/package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DHHG_SANITIZE=OFF -DHHG_FUZZ=OFF
    (cd build/package && cpack -G DEB >/dev/null)
    ls "$ROOT"/build/package/*.deb
    ;;
  fuzz)
    install_missing "${FUZZ_PACKAGES[@]}"
    dir=build/fuzz
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DHHG_FUZZ=ON \
      -DBUILD_TESTING=OFF -DHHG_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
    cmake --build "$dir" -j "$(build_jobs)" --target load_fuzzer hhggen
    # Seeds: small files of every shape for both conversions (the first
    # byte chooses the conversion and the memory, see load_fuzzer.cpp).
    # The fuzzer works in a directory of its own: give it absolute paths.
    corpus="$ROOT/$dir/corpus"
    mkdir -p "$corpus"
    for shape in flat deep wide household random; do
      for v in 102 103; do
        mode='\000'; [ "$v" = 103 ] && mode='\001'
        { printf "$mode"; "$dir/hhggen" --version $v --shape $shape --records 12 \
            --link any --parent any --markers 3 --trailing 2 -o -; } > "$corpus/$shape-$v"
      done
    done
    ASAN_OPTIONS=detect_leaks=1 "$dir/tests/fuzz/load_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" \
      -max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$ROOT/$dir/" "$corpus"
    ;;
  format)
    # The sources against .clang-format; changes nothing.
    install_missing "${FORMAT_PACKAGES[@]}"
    exec "$ROOT/tools/check_format.sh"
    ;;
  demo)
    # The programs and the generator only, in a build of their own, so that
    # a fresh machine needs no test package and compiles no test.
    install_missing "${PROGRAM_PACKAGES[@]}"
    configure_and_build build/demo -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    exec "$ROOT/tools/demo.sh" "$ROOT/build/demo"
    ;;
  *)
    echo "usage: $0 [test|sanitize|build|package|fuzz|format|demo]" >&2
    exit 2
    ;;
esac
