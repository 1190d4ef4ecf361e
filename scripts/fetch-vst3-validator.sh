#!/usr/bin/env bash
# Builds Steinberg's VST3 validator from Debian's vst3sdk source package (trixie), fetched through
# the mirror this machine's apt already uses (scripts/debian-source.sh). Only the validator is
# built: no hosting or plug-in examples and no VSTGUI, so no further -dev packages are needed.
# Source and program stay in $KORVANE_VST3SDK_DIR; a second run finds them and does nothing.
#
# The package comes as several orig tarballs (the SDK's root, then base, cmake, pluginterfaces,
# public.sdk, vstgui4, ...), each unpacking into the SDK folder of its name. Each one fetched is
# checked against the SHA-256 in the signed Sources index, not against the .dsc: mirrors have been
# seen to serve the tarballs while the .dsc was missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/deps-dir.sh"

if [ -x "$KORVANE_VST3_VALIDATOR" ] && [ -f "$KORVANE_VST3SDK_DIR/.korvane-ok" ]; then
    exit 0
fi

fail() {
    echo "fetch-vst3-validator: $*" >&2
    exit 1
}

work="$KORVANE_DEPS/apt-vst3sdk"
. "$here/debian-source.sh"
debian_source_setup "$work" || fail "cannot read Debian's source index"

record="$work/vst3sdk.dsc-record"
# The index's paragraph for the pinned version.
apt-cache "${apt_private[@]}" showsrc vst3sdk 2>/dev/null \
    | awk -v v="$KORVANE_VST3SDK_VERSION" 'BEGIN { RS = ""; ORS = "\n" } index($0 "\n", "\nVersion: " v "\n") { print; exit }' > "$record" || true
directory=$(awk '/^Directory:/ { print $2; exit }' "$record")
[ -n "$directory" ] || fail "vst3sdk $KORVANE_VST3SDK_VERSION is not in trixie's source index"

upstream="${KORVANE_VST3SDK_VERSION%-*}"
tmp="$KORVANE_VST3SDK_DIR.tmp"
rm -rf "$tmp"
mkdir -p "$tmp/sdk"

# tarball component -> SDK folder ("" is the SDK's root). vstgui4 is not needed.
components=(":" "base:base" "cmake:cmake" "pluginterfaces:pluginterfaces" "public-sdk:public.sdk")

for entry in "${components[@]}"; do
    component="${entry%%:*}"
    folder="${entry#*:}"
    file="vst3sdk_${upstream}.orig${component:+-$component}.tar.gz"
    sha=$(awk -v f="$file" '
        /^Checksums-Sha256:/ { inside = 1; next }
        /^[^ ]/ { inside = 0 }
        inside && $3 == f { print $1; exit }' "$record")
    [ -n "$sha" ] || fail "$file is not listed in the signed source index"

    # apt's own downloader refuses a file whose hash differs; the check after it is ours.
    /usr/lib/apt/apt-helper "${apt_private[@]}" -q download-file \
        "$debian_mirror/$directory/$file" "$work/src/$file" "SHA256:$sha" >/dev/null
    echo "$sha  $work/src/$file" | sha256sum --quiet -c - || fail "$file does not match the source index"

    mkdir -p "$tmp/sdk/$folder"
    tar -xzf "$work/src/$file" -C "$tmp/sdk/$folder" --strip-components=1
done

grep -q "project(vstsdk" "$tmp/sdk/CMakeLists.txt" || fail "the unpacked tree is not the VST3 SDK"

cmake -S "$tmp/sdk" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
    -DSMTG_ADD_VST3_UTILITIES=OFF \
    -DSMTG_RUN_VST_VALIDATOR=OFF \
    -DSMTG_CREATE_PLUGIN_LINK=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure failed"; }
cmake --build "$tmp/build" --target validator >"$work/build.log" 2>&1 || { tail -50 "$work/build.log" >&2; fail "build failed"; }

mkdir -p "$tmp/bin"
cp "$(find "$tmp/build" -type f -name validator -perm -u+x | head -n 1)" "$tmp/bin/validator"
# The self-test's "Send message on 2nd thread" case can miss its own wake-up (the thread may notify
# before the test waits) and then waits for ever; a run that hangs is tried again, a run that
# fails is a failure.
selftest_ok=0
for attempt in 1 2 3 4 5; do
    selftest_status=0
    timeout 120 "$tmp/bin/validator" -selftest >"$work/selftest.log" 2>&1 || selftest_status=$?
    if [ "$selftest_status" -eq 0 ]; then
        selftest_ok=1
        break
    fi
    [ "$selftest_status" -eq 124 ] || break
    echo "fetch-vst3-validator: the self-test hung (attempt $attempt), trying again" >&2
done
[ "$selftest_ok" -eq 1 ] || { cat "$work/selftest.log" >&2; fail "the validator's self-test failed"; }
rm -rf "$tmp/build"

rm -rf "$KORVANE_VST3SDK_DIR"
mv "$tmp" "$KORVANE_VST3SDK_DIR"
rm -rf "$work"
touch "$KORVANE_VST3SDK_DIR/.korvane-ok"
echo "fetch-vst3-validator: $KORVANE_VST3_VALIDATOR"
