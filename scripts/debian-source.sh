# Sourced by the fetch scripts: a private apt configuration for Debian trixie's source packages,
# on the mirror this machine's apt already uses (read from /etc/apt each run, never stored), so
# the system's own sources stay untouched. After sourcing, call debian_source_setup WORKDIR;
# it fills $debian_mirror and the array apt_private, and fetches the signed source index.

debian_find_mirror() {
    local f mirror=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i ~ /debian\/?$/) { print $i; exit } }' "$f")
        [ -n "$mirror" ] && break
    done
    if [ -z "$mirror" ]; then
        mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
            | awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^(https?|file):/ && $i ~ /debian\/?$/) { print $i; exit } }')
    fi
    echo "${mirror%/}"
}

debian_source_setup() {
    local work="$1"
    debian_mirror="$(debian_find_mirror)"
    if [ -z "$debian_mirror" ]; then
        echo "no Debian mirror found in /etc/apt" >&2
        return 1
    fi

    rm -rf "$work"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $debian_mirror trixie main" > "$work/sources.list"

    apt_private=(
        -o Dir::Etc::SourceList="$work/sources.list"
        -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$work/lists"
        -o Dir::Cache="$work/cache"
        -o APT::Sandbox::User=root
    )
    # apt checks the index's signature against Debian's archive keyring here.
    apt-get "${apt_private[@]}" -q update
}
