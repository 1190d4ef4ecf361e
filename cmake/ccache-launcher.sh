#!/bin/sh
# Compiler launcher: ccache keyed on paths relative to the source tree, so a fresh clone in
# another folder hits the cache that an earlier clone filled.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
CCACHE_NOHASHDIR=true
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
exec ccache "$@"
