#!/usr/bin/env bash
# The Windows zip, as `cpack -G ZIP` makes it in the build folder: one folder
# holding the windows, the three command-line programs, the README, the
# licence and the runtime's notices, and nothing else; the programs import
# only what every Windows has, and start from the unpacked folder under wine
# with no other file beside them.
#   tests/windows/zip_check.sh WINDOWS_BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G ZIP -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
zips=("$work"/out/orvek-unit-tools-*-windows-x86_64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "no zip made:" >&2; ls -R "$work/out" >&2; exit 1; }
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "${zips[0]}")

folder=$(basename "${zips[0]}" .zip)
(cd "$work/unpacked" && find . -type f | sort) > "$work/files"
{
  printf '%s\n' "./$folder/LICENSE" "./$folder/README.md" "./$folder/THIRD-PARTY-NOTICES.txt" \
    "./$folder/bin/cavrel-cli.exe" "./$folder/bin/tessard-cli.exe" "./$folder/bin/unitsim.exe" \
    "./$folder/bin/tessard.exe" "./$folder/bin/cavrel.exe"
  # The pages the README links to, and their pictures.
  (cd "$root" && find docs -maxdepth 1 -type f \( -name '*.md' -o -name '*.png' \) | sed "s|^|./$folder/|")
} | sort > "$work/expected"
diff -u "$work/expected" "$work/files" ||
  fail "the zip holds other files than the programs, README and its pages, licence and notices"

# Windows's own libraries only: no compiler runtime to ship beside them
# (IPHLPAPI for cavrel-cli's list of interfaces; the windows' controls,
# dialogs, drawing and shell). Their names' case does not matter to Windows.
system_dlls='^(KERNEL32|msvcrt|WS2_32|IPHLPAPI|USER32|GDI32|COMCTL32|COMDLG32|SHELL32)\.dll$'
for program in tessard-cli cavrel-cli unitsim tessard cavrel; do
  exe="$work/unpacked/$folder/bin/$program.exe"
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  others=$(grep -viE "$system_dlls" <<< "$imports" || true)
  [ -z "$others" ] || fail "$program.exe needs $(echo $others)"
  version=$(cd "$work/unpacked/$folder/bin" && timeout 120 "$wine" "./$program.exe" --version | tr -d '\r')
  [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program.exe --version from the zip said '$version'"
done

[ $failures -eq 0 ] || exit 1
echo "the zip holds the programs, the README and the licence; each starts from it"
