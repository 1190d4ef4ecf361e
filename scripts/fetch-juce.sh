#!/usr/bin/env bash
# Fetches Debian's JUCE source package (trixie) through the mirror this machine's apt already
# uses, with a private apt configuration (scripts/debian-source.sh).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/deps-dir.sh"

if [ -f "$KORVANE_JUCE_DIR/.korvane-ok" ]; then
    exit 0
fi

work="$KORVANE_DEPS/apt"
. "$here/debian-source.sh"
debian_source_setup "$work"
(cd "$work/src" && apt-get "${apt_private[@]}" -q source --download-only "juce=$KORVANE_JUCE_VERSION")

rm -rf "$KORVANE_JUCE_DIR.tmp"
if ! dpkg-source -x "$work/src/juce_${KORVANE_JUCE_VERSION}.dsc" "$KORVANE_JUCE_DIR.tmp" >"$work/unpack.log" 2>&1; then
    cat "$work/unpack.log" >&2
    exit 1
fi
rm -f "$KORVANE_DEPS"/juce_*.orig.tar.*

version=$(sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$KORVANE_JUCE_DIR.tmp/CMakeLists.txt")
if [ "$version" != "8.0.6" ]; then
    echo "fetch-juce: expected JUCE 8.0.6, found '$version'" >&2
    exit 1
fi

rm -rf "$KORVANE_JUCE_DIR"
mv "$KORVANE_JUCE_DIR.tmp" "$KORVANE_JUCE_DIR"
rm -rf "$work"
touch "$KORVANE_JUCE_DIR/.korvane-ok"
echo "fetch-juce: JUCE $version in $KORVANE_JUCE_DIR"
