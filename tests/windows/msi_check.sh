#!/usr/bin/env bash
# The Windows installer, as plant IT deploys it: its tables (files, version,
# shortcuts, upgrade rows), then under wine a quiet install (every program
# answers --version with the package's version, the shortcuts point at
# installed files), an upgrade in place by a newer package (one entry in
# Add/Remove Programs), a refused downgrade, and an uninstall that leaves
# nothing of ours.
#   tests/windows/msi_check.sh WINDOWS_BUILD_DIR
# Runs with a wine prefix of its own (scripts/with-wine).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
[ -n "${WINEPREFIX:-}" ] || { echo "$0: run me under scripts/with-wine" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
wine=${WINE_LOADER:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<< "$version"
newer="$major.$((minor + 1)).0"
older="$major.$((minor - 1)).0"
msi="$work/orvek-unit-tools-$version-x64.msi"
"$root/packaging/windows/make-msi.sh" "$build" "$version" "$msi" > /dev/null
"$root/packaging/windows/make-msi.sh" "$build" "$newer" "$work/newer.msi" > /dev/null
"$root/packaging/windows/make-msi.sh" "$build" "$older" "$work/older.msi" > /dev/null

# The tables.
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
files=$(table File | cut -f3 | sort | tr '\n' ' ')
[ "$files" = "LICENSE.txt THIRD-PARTY-NOTICES.txt cavrel-cli.exe cavrel.exe tessard-cli.exe tessard.exe unitsim.exe " ] ||
  fail "the package's files: $files"
[ "$(table Property | sed -n 's/^ProductVersion\t//p')" = "$version" ] || fail "the package's version"
[ "$(table Property | sed -n 's/^UpgradeCode\t//p')" = "{0d99f969-d28d-4928-bc3f-540dedc713f8}" ] ||
  fail "the UpgradeCode changed"
[ "$(table Property | sed -n 's/^ALLUSERS\t//p')" = 1 ] || fail "not per machine"
shortcuts=$(table Shortcut | cut -f3,5 | sort | tr '\t\n' '> ')
[ "$shortcuts" = "Cavrel>[INSTALLDIR]cavrel.exe Tessard>[INSTALLDIR]tessard.exe " ] || fail "the shortcuts: $shortcuts"
[ "$(table Upgrade | wc -l)" -eq 2 ] || fail "no upgrade rows: $(table Upgrade)"

# Under wine.
folder="$WINEPREFIX/drive_c/Program Files/Orvek Unit Tools"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
user_menu=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() { "$wine" reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName.*Orvek Unit Tools' || true; }
installed_version() {
  "$wine" reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
    awk '/DisplayName.*Orvek Unit Tools/ { ours = 1 } ours && /DisplayVersion/ { print $NF; exit }'
}
msiexec() { timeout 300 "$wine" msiexec "$@"; }

msiexec /i "$msi" /qn || fail "the install: exit status $?"
for program in tessard cavrel tessard-cli cavrel-cli unitsim; do
  said=$(cd "$folder" && timeout 120 "$wine" "./$program.exe" --version 2>/dev/null | tr -d '\r' || true)
  [ "$said" = "$program $version" ] || fail "$program.exe --version said '$said'"
done
# The machine's Start menu on Windows; wine puts a package's shortcuts in
# the user's: either will do.
shortcut() { ls "$menu/$1.lnk" "$user_menu/$1.lnk" 2>/dev/null || true; }
for name in Tessard Cavrel; do
  [ -n "$(shortcut $name)" ] || fail "no Start-menu shortcut $name"
done
[ "$(entries)" -eq 1 ] || fail "$(entries) entries in Add/Remove Programs after the install"
"$wine" reg query 'HKLM\Software\Orvek\Unit Tools' > /dev/null 2>&1 || fail "the shortcuts' mark is not written"

msiexec /i "$work/newer.msi" /qn || fail "the upgrade: exit status $?"
[ "$(entries)" -eq 1 ] || fail "$(entries) entries in Add/Remove Programs after the upgrade"
[ "$(installed_version)" = "$newer" ] || fail "after the upgrade, version $(installed_version) is listed"

status=0
msiexec /i "$work/older.msi" /qn || status=$?
[ $status -ne 0 ] || fail "the older package installed over the newer one"
[ "$(installed_version)" = "$newer" ] || fail "after the refused downgrade, version $(installed_version) is listed"

msiexec /x "$work/newer.msi" /qn || fail "the uninstall: exit status $?"
[ ! -e "$folder" ] || fail "the folder stays: $(ls "$folder")"
for name in Tessard Cavrel; do
  [ -z "$(shortcut $name)" ] || fail "the shortcut $name stays"
done
[ "$(entries)" -eq 0 ] || fail "the Add/Remove Programs entry stays"
! "$wine" reg query 'HKLM\Software\Orvek' > /dev/null 2>&1 || fail "the registry key stays"

[ $failures -eq 0 ] || exit 1
echo "the installer installs, upgrades, refuses a downgrade and uninstalls cleanly"
