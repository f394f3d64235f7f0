#!/usr/bin/env bash
# The Debian package: built with CPack from the build directory, checked
# for its version, dependencies and contents, unpacked into a scratch root,
# and used from there: each program's --version and its manual page.
#   usage: package_test.sh BUILD_DIR VERSION PROGRAM...
set -euo pipefail
build=$1 version=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = hhgconvert ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), build $version"
depends=$(field Depends)
grep -Eq '(^|, )libncursesw6( |,|$)' <<<"$depends" || fail "no libncursesw6 in Depends: $depends"

# Contents: owned by root, programs executable, manual pages gzipped.
listing=$(dpkg-deb --contents "$deb")
for program in "$@"; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" <<<"$listing" ||
    fail "./usr/bin/$program missing or not an executable of root:"$'\n'"$listing"
  grep -Eq "^-rw-r--r-- root/root .* \./usr/share/man/man1/$program\.1\.gz\$" <<<"$listing" ||
    fail "./usr/share/man/man1/$program.1.gz missing:"$'\n'"$listing"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for program in "$@"; do
  got=$("$root/usr/bin/$program" --version </dev/null | head -n 1)
  [ "$got" = "$program (hhgconvert) $version" ] || fail "$program --version said: $got"

  page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$program.1.gz" 2>"$scratch/man.err" </dev/null)
  [ -s "$scratch/man.err" ] && { cat "$scratch/man.err" >&2; fail "man -l warned on $program.1"; }
  header=$(head -n 1 <<<"$page")
  upper=${program^^}
  [[ $header == "$upper(1)"*"$upper(1)" ]] || fail "$program.1 header line: $header"
  footer=$(tail -n 1 <<<"$page")
  [[ $footer =~ ^hhgconvert\ $version\ +[0-9]{4}-[0-9]{2}-[0-9]{2}\ +$upper\(1\)$ ]] ||
    fail "$program.1 footer line (version and date): $footer"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES FILES; do
    grep -q "^$section\$" <<<"$page" || fail "$program.1 has no $section section"
  done
done
echo "package ${deb##*/}: $(field Depends)"
