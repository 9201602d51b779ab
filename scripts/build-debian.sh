#!/usr/bin/env bash
# Builds everything as a Debian package build would, with the compiler and
# linker flags of dpkg-buildflags (hardening, _FORTIFY_SOURCE, format checks)
# and warnings as errors, then makes the package and has lintian check it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build-debian}
jobs=${JOBS:-$(nproc)}  # fewer on a machine that others share
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DVDOC_WERROR=ON -DVDOC_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
# A maintainer for the check only: the package is not for upload.
DEBFULLNAME=${DEBFULLNAME:-vdoc build check} DEBEMAIL=${DEBEMAIL:-build-check@example.org} \
  cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
lintian --fail-on error,warning "$build"/package/vdoc_*.deb
