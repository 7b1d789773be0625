#!/usr/bin/env bash
# Makes the Debian package dist/kvapp_VERSION_amd64.deb from the build in
# build/ (or $KV_BUILD_DIR), made first when there is none; the programs
# are stripped in the package, the build keeps its symbols. Then lintian
# looks at it: an error fails, the warnings are shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  KV_BUILD_DIR=$build bash "$root/scripts/build.sh"
fi
# Up to date with the sources, without building the tests again.
cmake --build "$build" --target kvapp kvadmin kv_package_files
mkdir -p "$root/dist"
rm -f "$root"/dist/kvapp_*_amd64.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$root"/dist/kvapp_*_amd64.deb)
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
lintian --fail-on error --tag-display-limit 0 "$deb"
