#!/usr/bin/env bash
# The Debian package: built with CPack from the build directory, checked
# for its version, dependencies and contents, reviewed by lintian (any
# error or warning fails), unpacked into a scratch root, its programs'
# hardening read, and used from there: each program's --version, its manual
# page and its bash completion.
#   usage: [HHG_HARDENED=OFF] package_test.sh BUILD_DIR VERSION PROGRAM...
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

doc=./usr/share/doc/hhgconvert
for file in copyright changelog.gz; do
  grep -Eq "^-rw-r--r-- root/root .* $doc/$file\$" <<<"$listing" ||
    fail "$doc/$file missing:"$'\n'"$listing"
done

# Debian's review: errors and warnings fail, the rest is shown.
lintian --fail-on error,warning -I "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian found errors or warnings"; }
grep -v '^running with root privileges' "$scratch/lintian.log" || true

root=$scratch/root
dpkg -x "$deb" "$root"
# Hardening (lintian reports some of it as information only): position
# independent, relocations read-only and bound at start, stack protector,
# checked buffer functions; in the builds that have it all (HHG_HARDENED=ON,
# not those with the sanitizers or without optimisation).
for program in "$@"; do
  [ "${HHG_HARDENED:-ON}" = ON ] || break
  binary=$root/usr/bin/$program
  readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is not position independent"
  readelf -l "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  readelf -d "$binary" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not bound at start"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z]+_chk' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
    fail "$program calls no checked (fortified) function"
done
grep -q '^License: Expat$' "$root/$doc/copyright" || fail "copyright names no licence"
[[ $(gzip -dc "$root/$doc/changelog.gz" | head -n 1) == "hhgconvert ($version) "* ]] ||
  fail "changelog.gz has no entry for $version"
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

# Bash completion, as bash-completion loads it: the file named after the
# program, then its completion function with the words typed so far.
files=$scratch/files
mkdir -p "$files/sub dir"
# "[a].hhg" would also name a.hhg if a reply were expanded as a pattern.
touch "$files/a.hhg" "$files/B.HHG" "$files/c.Hhg" "$files/notes.txt" "$files/-x.hhg" \
  "$files/[a].hhg"
completions=$root/usr/share/bash-completion/completions
# The replies, sorted and joined by spaces, to: completion-file program
# words... (the last word is the one being completed); errors too.
replies() {
  (cd "$files" && bash -c '
    source "$0" || exit 1
    program=$1
    complete -p "$program" >/dev/null 2>&1 || { echo "no completion for $program"; exit 1; }
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _hhgconvert "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' "$@" 2>&1)
}
expect_replies() {  # expected completion-file program words...
  local expected=$1 got
  shift
  got=$(replies "$@")
  [ "$got" = "$expected" ] || fail "completion of '${*:2}': '$got', expected '$expected'"
}
for program in "$@"; do
  [ -f "$completions/$program" ] || fail "no bash completion for $program"
  [ "$(replies "$completions/$program" "$program" nothing.hhg)" = "" ] ||
    fail "the completion of $program loads with errors or for another name"
done
for program in "$@"; do
  [[ $program == convert* ]] || continue
  file=$completions/$program
  # The files of any letter case and the directories; after -o, any file.
  expect_replies "-x.hhg B.HHG [a].hhg a.hhg c.Hhg sub dir" "$file" "$program" ""
  expect_replies "B.HHG" "$file" "$program" B
  expect_replies "-x.hhg B.HHG [a].hhg a.hhg c.Hhg notes.txt sub dir" "$file" "$program" -o ""
  expect_replies "notes.txt" "$file" "$program" --output = n    # "=" a word break
  expect_replies "--output=notes.txt" "$file" "$program" --output=n
  expect_replies "-x.hhg" "$file" "$program" -- -x
  expect_replies "--check --help --no-backup --output= --quiet --version -h -o -q" \
    "$file" "$program" -
  expect_replies "--no-backup" "$file" "$program" --n
done
# hhgdump's options and versions, from the same script (under its own name
# once the package holds it).
file=$completions/hhgdump
[ -f "$file" ] || file=$completions/$1
expect_replies "--as= --csv --data --help --json --version" "$file" hhgdump --
expect_replies "1.01 1.02 1.03 1.04" "$file" hhgdump --as =
expect_replies "1.03" "$file" hhgdump --as = 1.03
expect_replies "--as=1.01 --as=1.02 --as=1.03 --as=1.04" "$file" hhgdump --as=1.0
expect_replies "-x.hhg B.HHG [a].hhg a.hhg c.Hhg sub dir" "$file" hhgdump --json ""
# hhgmake's: its input and output may be any file.
file=$completions/hhgmake
expect_replies "--csv" "$file" hhgmake --cs
expect_replies "1.01 1.02 1.03 1.04" "$file" hhgmake --as =
expect_replies "-x.hhg B.HHG [a].hhg a.hhg c.Hhg notes.txt sub dir" "$file" hhgmake -o ""

echo "package ${deb##*/}: $(field Depends)"
