#!/bin/sh
# Compiler launcher: ccache keyed on paths relative to the source tree, so a fresh clone in
# another folder hits the cache that an earlier clone filled.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
CCACHE_NOHASHDIR=true
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A precompiled header is hundreds of megabytes, which ccache would otherwise read and hash again
# for every source that uses it. Its checksum is written beside it once, as it is built, and
# ccache hashes that file instead.
CCACHE_PCH_EXTSUM=true
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS CCACHE_PCH_EXTSUM

output=
previous=
for argument in "$@"; do
    [ "$previous" = "-o" ] && output="$argument"
    previous="$argument"
done

case "$output" in
*.gch)
    # No checksum outlives the header it describes, also when building it fails.
    rm -f "$output.sum"
    ccache "$@" || exit $?
    sha1sum <"$output" >"$output.sum"
    ;;
*)
    exec ccache "$@"
    ;;
esac
