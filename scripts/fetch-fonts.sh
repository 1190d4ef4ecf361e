#!/usr/bin/env bash
# Puts the fonts that the plug-in embeds into $KORVANE_FONTS_DIR:
#   IBMPlexMono-Regular.ttf, IBMPlexMono-Medium.ttf  from the npm package @ibm/plex-mono (WOFF2, decompressed)
#   Gotham-Ultra.otf                                 League Spartan Black from Debian's fonts-league-spartan
# The file names are the ones the build embeds. A second run finds them in place and does nothing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/deps-dir.sh"

plex_version="2.5.0"
plex_faces=(Regular Medium)
display_source="/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf"
display_target="Gotham-Ultra.otf"
stamp="$KORVANE_FONTS_DIR/.korvane-ok-plex-$plex_version"

fail() {
    echo "fetch-fonts: $*" >&2
    exit 1
}

have_all_fonts() {
    [ -f "$stamp" ] || return 1
    for face in "${plex_faces[@]}"; do
        [ -s "$KORVANE_FONTS_DIR/IBMPlexMono-$face.ttf" ] || return 1
    done
    [ -s "$KORVANE_FONTS_DIR/$display_target" ] && cmp -s "$display_source" "$KORVANE_FONTS_DIR/$display_target"
}

if have_all_fonts; then
    exit 0
fi

command -v woff2_decompress >/dev/null 2>&1 || fail "woff2_decompress is missing (Debian package woff2)"
command -v npm >/dev/null 2>&1 || fail "npm is missing (Debian package npm)"
[ -f "$display_source" ] || fail "$display_source is missing (Debian package fonts-league-spartan)"

mkdir -p "$KORVANE_FONTS_DIR" "$KORVANE_DEPS"
work="$(mktemp -d "$KORVANE_DEPS/fonts-work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# npm pack fetches the package tarball only: no install scripts run.
(cd "$work" && npm pack --silent --cache "$work/npm-cache" "@ibm/plex-mono@$plex_version" >/dev/null) \
    || fail "npm could not fetch @ibm/plex-mono@$plex_version"
tarball="$(ls "$work"/*.tgz 2>/dev/null | head -n 1)"
[ -n "$tarball" ] || fail "npm produced no package tarball"
mkdir -p "$work/pkg"
tar -xzf "$tarball" -C "$work/pkg"

for face in "${plex_faces[@]}"; do
    woff="$(find "$work/pkg" -path '*complete/woff2/*' -name "IBMPlexMono-$face.woff2" | head -n 1)"
    [ -n "$woff" ] || woff="$(find "$work/pkg" -name "IBMPlexMono-$face.woff2" | head -n 1)"
    [ -n "$woff" ] || fail "IBMPlexMono-$face.woff2 not found in the package"

    cp "$woff" "$work/IBMPlexMono-$face.woff2"
    woff2_decompress "$work/IBMPlexMono-$face.woff2" >/dev/null || fail "could not decompress IBMPlexMono-$face.woff2"
    [ -s "$work/IBMPlexMono-$face.ttf" ] || fail "woff2_decompress wrote no IBMPlexMono-$face.ttf"
    mv "$work/IBMPlexMono-$face.ttf" "$KORVANE_FONTS_DIR/IBMPlexMono-$face.ttf"
done

cp "$display_source" "$KORVANE_FONTS_DIR/$display_target"
rm -f "$KORVANE_FONTS_DIR"/.korvane-ok-plex-*
touch "$stamp"
echo "fetch-fonts: fonts in $KORVANE_FONTS_DIR"
