#!/usr/bin/env bash
# Builds the Windows installer from a Windows build, with msitools' wixl:
#   packaging/windows/make-msi.sh BUILD_DIR [VERSION] [OUT.msi]
# VERSION defaults to the build's project version; OUT to
# BUILD_DIR/orvek-unit-tools-VERSION-x64.msi.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 3 ] || { echo "usage: $0 BUILD_DIR [VERSION] [OUT.msi]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$0: no version to build (got '$version')" >&2; exit 2; }
out=${3:-$build/orvek-unit-tools-$version-x64.msi}
for program in tessard cavrel tessard-cli cavrel-cli unitsim; do
  [ -f "$build/bin/$program.exe" ] || { echo "$0: $build/bin/$program.exe is not built" >&2; exit 1; }
done
# wixl takes the files from beside the source: they are gathered there.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for program in tessard cavrel tessard-cli cavrel-cli unitsim; do
  cp "$build/bin/$program.exe" "$stage/"
done
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/packaging/windows/THIRD-PARTY-NOTICES.txt" "$root/logger/win32/icons/tessard.ico" \
  "$root/finder/win32/icons/cavrel.ico" "$root/packaging/windows/orvek-unit-tools.wxs" "$stage/"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
(cd "$stage" && wixl -a x64 -D Version="$version" -o "$out" orvek-unit-tools.wxs)
echo "$out"
