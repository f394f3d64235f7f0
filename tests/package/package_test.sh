#!/usr/bin/env bash
# The Debian package: built with CPack from the build directory, checked
# for its version, dependencies and contents, reviewed by lintian (any
# error or warning fails), unpacked into a scratch root, its programs'
# hardening read, and used from there: each program's --version, its manual
# page and its bash completion; and the test recipes of CONTRIBUTING.md.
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

# Bash completion, as a user meets it: bash-completion's own script, then
# the file named after the program, each loading without a word and
# registering every program.
helpers=/usr/share/bash-completion/bash_completion
[ -f "$helpers" ] || fail "bash-completion is not installed ($helpers)"
completions=$root/usr/share/bash-completion/completions
for program in "$@"; do
  file=$completions/$program
  [ -f "$file" ] || fail "no bash completion for $program"
  loaded=$(bash -c 'source "$0" && source "$1" && complete -p convert103 convert104 hhgdump hhgmake' \
    "$helpers" "$file" 2>&1) || fail "the completion of $program does not load: $loaded"
  [ "$(wc -l <<<"$loaded")" -eq 4 ] || fail "the completion of $program loads with words: $loaded"
done

# Then typed in an interactive bash on a terminal (script(1) gives it
# one): each line ends in Tab (the one completion put in) or Esc * (every
# completion put in) and is run. Each program is a function there that
# writes the words it was given, each followed by "|", so a case shows the
# line as the completion made it, quoting and all.
files=$scratch/files home=$scratch/home
mkdir -p "$files/sub dir" "$home/My Files"
# "[a].hhg" would also name a.hhg if a reply were expanded as a pattern.
touch "$files/a.hhg" "$files/B.HHG" "$files/c.Hhg" "$files/notes.txt" "$files/-x.hhg" \
  "$files/[a].hhg" "$files/it's.hhg" "$files/x.\$HG" "$files/y.\$h3" \
  "$home/inventory.hhg" "$home/notes.txt"
rc=$scratch/bashrc words=$scratch/words
{
  echo 'unset HISTFILE'
  printf 'source %q\n' "$helpers" "$completions/$1"
  printf 'words=%q\n' "$words"
  echo 'for p in ls convert103 convert104 hhgdump hhgmake; do'
  echo '  eval "$p() { printf \"%s|\" $p \"\$@\" >>\"\$words\"; echo >>\"\$words\"; }"'
  echo 'done'
} >"$rc"
tab=$'\t' all=$'\e*'
cases=(
  # typed                      the words given
  "convert103 $all"            "convert103|-x.hhg|B.HHG|[a].hhg|a.hhg|c.Hhg|it's.hhg|sub dir|"
  "convert104 B$tab"           "convert104|B.HHG|"
  "convert103 -o $all"         "convert103|-o|-x.hhg|B.HHG|[a].hhg|a.hhg|c.Hhg|it's.hhg|notes.txt|sub dir|x.\$HG|y.\$h3|"
  "convert103 --output=n$tab"  "convert103|--output=notes.txt|"
  "convert103 --out n$tab"     "convert103|--out|notes.txt|"
  "convert104 -qo n$tab"       "convert104|-qo|notes.txt|"
  "convert103 -- -$all"        "convert103|--|-x.hhg|"
  "convert103 -$all"           "convert103|--check|--help|--no-backup|--output=|--quiet|--version|-h|-o|-q|"
  "convert104 --n$tab"         "convert104|--no-backup|"
  "ls ~/$all"                  "ls|$home/My Files|$home/inventory.hhg|$home/notes.txt|"
  "convert103 ~/$all"          "convert103|$home/My Files|$home/inventory.hhg|"
  "convert103 ~/inv$tab"       "convert103|$home/inventory.hhg|"
  "convert103 ~/M$tab"         "convert103|$home/My Files/|"
  "convert103 \$HOME/$all"     "convert103|$home/My Files|$home/inventory.hhg|"
  "convert103 \"sub$tab"       "convert103|sub dir/|"
  "convert103 sub\\ $tab"      "convert103|sub dir/|"
  "convert103 it\\'$tab"       "convert103|it's.hhg|"
  "convert103 \"it'$tab"       "convert103|it's.hhg|"
  "hhgdump $all"               "hhgdump|-x.hhg|B.HHG|[a].hhg|a.hhg|c.Hhg|it's.hhg|sub dir|x.\$HG|y.\$h3|"
  "hhgdump -$all"              "hhgdump|--as=|--csv|--data|--help|--json|--version|-h|"
  "hhgdump --as=1.0$all"       "hhgdump|--as=1.01|1.02|1.03|1.04|"
  "hhgdump --as $all"          "hhgdump|--as|1.01|1.02|1.03|1.04|"
  "hhgdump --json ~/$all"      "hhgdump|--json|$home/My Files|$home/inventory.hhg|"
  "hhgmake $all"               "hhgmake|-x.hhg|B.HHG|[a].hhg|a.hhg|c.Hhg|it's.hhg|notes.txt|sub dir|x.\$HG|y.\$h3|"
  "hhgmake -$all"              "hhgmake|--as=|--csv|--help|--version|-o|"
  "hhgmake --a=1.0$all"        "hhgmake|--a=1.01|1.02|1.03|1.04|"
  "hhgmake -o n$tab"           "hhgmake|-o|notes.txt|"
)
typed=$scratch/typed expected=$scratch/expected
: >"$typed"
: >"$expected"
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  printf '%s\n' "${cases[i]}" >>"$typed"
  printf '%s\n' "${cases[i + 1]}" >>"$expected"
done
echo exit >>"$typed"
(cd "$files" && env -i HOME="$home" PATH=/usr/bin:/bin TERM=dumb LC_ALL=C INPUTRC=/dev/null \
  timeout 60 script -qec "bash --rcfile '$rc' -i" /dev/null <"$typed" >"$scratch/session" 2>&1) ||
  { cat "$scratch/session" >&2; fail "the interactive bash did not end"; }
touch "$words"
diff -u "$expected" "$words" >&2 || fail "completions differ from the expected (- expected, + got)"

# The recipes CONTRIBUTING.md quotes in a code block marked "sh checked":
# each finds a test in this build (ctest lists what it would run, a test
# program its tests), so the recipes stay true.
contributing=$(dirname "$0")/../../CONTRIBUTING.md
recipes=$(awk '/^```sh checked$/ { on = 1; next } /^```/ { on = 0 } on' "$contributing")
[ -n "$recipes" ] || fail "CONTRIBUTING.md has no code block marked 'sh checked'"
finds_a_test() {  # the words of a recipe
  local listed
  case $1 in
    ctest)
      listed=$(cd "$build" && ctest -N "${@:2}") || return
      [[ $listed =~ $'\n'"Total Tests: "[1-9] ]]
      ;;
    ./*)
      listed=$(cd "$build" && "$@" --gtest_list_tests) || return
      [[ $listed =~ $'\n  '[^\ ] ]]
      ;;
    *) return 2 ;;
  esac
}
while IFS= read -r recipe; do
  # Plain commands only: nothing the shell would run besides the words.
  [[ $recipe != *[\;\|\&\`\$\<\>]* ]] || fail "CONTRIBUTING.md: not a plain command: $recipe"
  eval "finds_a_test $recipe" || fail "CONTRIBUTING.md: '$recipe' finds no test"
done <<<"$recipes"

echo "package ${deb##*/}: $(field Depends)"
