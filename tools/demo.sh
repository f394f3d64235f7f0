#!/usr/bin/env bash
# Makes a demo directory with a small household inventory and starts
# convert103 in it.   usage: tools/demo.sh BUILD_DIR
#
#   demo/HOME.HHG              v1.02  the house: five rooms and their goods
#   demo/COTTAGE.HHG           v1.02  the summer cottage
#   demo/GARAGE.HHG            v1.01  garage and basement
#   demo/STORAGE/OLDHOUSE.HHG  v1.02  what was kept from the old house
#   demo/NEWFLAT.HHG           v1.03  already converted: convert103 turns it down
#
# The files are made afresh by the generator on every run; demo/ is
# recreated, so converting in it loses nothing.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
GEN="$BUILD/hhggen"
DEMO="$ROOT/demo"

for program in "$GEN" "$BUILD/convert103" "$BUILD/convert104"; do
  if [ ! -x "$program" ]; then
    echo "$0: $program is missing; build first (./build.sh demo builds them)" >&2
    exit 1
  fi
done

# One inventory file: version, records, seed, name.
inventory() {
  "$GEN" --version "$1" --shape household --texts household --records "$2" --seed "$3" -o "$4"
}

rm -rf "$DEMO"
mkdir -p "$DEMO/STORAGE"
# The seeds give each file rooms of different names.
inventory 102 110 28 "$DEMO/HOME.HHG"
inventory 102 40 19 "$DEMO/COTTAGE.HHG"
inventory 101 30 23 "$DEMO/GARAGE.HHG"
inventory 102 20 28 "$DEMO/STORAGE/OLDHOUSE.HHG"
inventory 103 30 4 "$DEMO/NEWFLAT.HHG"

cd "$DEMO"
status=0
"$BUILD/convert103" || status=$?
echo "convert103 ended with exit code $status."
echo "The demo files are in $DEMO."
# Only what the run left: the backups it made in the working directory.
shopt -s nullglob
backups=(*.\$[Hh][Gg1-9])
if [ ${#backups[@]} -eq 0 ]; then
  echo "No backup (*.\$HG) was made."
else
  cat <<NOTE
Its backups: ${backups[*]}
Files converted to v1.03 can be taken on to v1.04 with:
  cd "$DEMO" && "$BUILD/convert104"
NOTE
fi
cat <<NOTE
To see what is inside a file:
  "$BUILD/hhgdump" "$DEMO/HOME.HHG"
NOTE
exit "$status"
