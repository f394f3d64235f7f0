#!/bin/bash
# Times convert103 over many small files named on one command line beside
# cp of the same files, in one run, and prints both and the ratio. Each
# round works on a fresh copy of the files; the best of three rounds counts.
#   tools/named_files_bench.sh [BUILD_DIR] [FILES]   (default build/release 1000)
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
count=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/master"
for ((i = 0; i < count; i++)); do
  "$build/hhggen" --records $((20 + i % 80)) --seed "$i" --texts household \
    -o "$work/master/file$i.hhg"
done

now() { date +%s.%N; }

# The best time in seconds of three rounds of "$@" run in a fresh copy.
best() {
  local best=""
  for round in 1 2 3; do
    rm -rf "$work/run" "$work/copy"
    cp -r "$work/master" "$work/run"
    mkdir "$work/copy"
    sync
    local start end
    start=$(now)
    (cd "$work/run" && "$@")
    end=$(now)
    best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}

convert=$(best sh -c '"$0" *.hhg >/dev/null' "$build/convert103")
copy=$(best sh -c 'cp *.hhg ../copy/')
copysync=$(best sh -c 'cp *.hhg ../copy/ && sync -f ../copy')

size=$(du -sk "$work/master" | cut -f1)
echo "$count files, ${size} KiB; best of 3 rounds"
awk -v c="$convert" -v p="$copy" -v s="$copysync" 'BEGIN {
  printf "convert103 FILE...   %8.3f s\n", c
  printf "cp FILE... DIR       %8.3f s   ratio convert103/cp       %6.1f\n", p, c / p
  printf "cp + sync            %8.3f s   ratio convert103/cp+sync  %6.1f\n", s, c / s
}'
