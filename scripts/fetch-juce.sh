#!/usr/bin/env bash
# Fetches Debian's JUCE source package (trixie) through the mirror this machine's apt already
# uses, with a private apt configuration so the system's own sources stay untouched.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/deps-dir.sh"

if [ -f "$KORVANE_JUCE_DIR/.korvane-ok" ]; then
    exit 0
fi

mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i ~ /debian\/?$/) { print $i; exit } }' "$f")
    [ -n "$mirror" ] && break
done
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
        | awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^(https?|file):/ && $i ~ /debian\/?$/) { print $i; exit } }')
fi
if [ -z "$mirror" ]; then
    echo "fetch-juce: no Debian mirror found in /etc/apt" >&2
    exit 1
fi

work="$KORVANE_DEPS/apt"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} trixie main" > "$work/sources.list"

apt_private=(
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o Dir::Cache="$work/cache"
    -o APT::Sandbox::User=root
)
apt-get "${apt_private[@]}" -q update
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
