#!/usr/bin/env bash
# Downloads Debian source packages into the current folder without touching the machine's apt
# configuration: the source entries are derived from the machine's binary entries for the main
# archive (deb822 *.sources files and classic sources.list / *.list files alike) into a private
# apt configuration, with its own package lists, that lives only as long as this script.
#   usage: fetch-sources.sh [--print-uris] PACKAGE...
#   LUMENFOLD_APT_ETC   the apt configuration folder to read the entries from (default /etc/apt)
set -euo pipefail

print_uris=()
if [ "${1:-}" = "--print-uris" ]; then print_uris=(--print-uris); shift; fi

etc="${LUMENFOLD_APT_ETC:-/etc/apt}"
private="$(mktemp -d)"
trap 'rm -rf "$private"' EXIT
mkdir -p "$private/parts" "$private/lists/partial" "$private/cache/archives/partial"

# The main archive only: the security archive's mirror here serves no sources.
shopt -s nullglob
deb822=("$etc"/sources.list.d/*.sources)
classic=("$etc"/sources.list "$etc"/sources.list.d/*.list)
shopt -u nullglob

if [ "${#deb822[@]}" -gt 0 ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Types:[ \t]*deb([ \t\n]|$)/ && /URIs:[^\n]*\/debian\/?([ \t\n]|$)/ { sub (/Types:[ \t]*deb/, "Types: deb-src"); print }' \
        "${deb822[@]}" > "$private/parts/lumenfold.sources"
fi

for file in "${classic[@]}"; do
    [ -f "$file" ] || continue
    # "deb [options] URI suite components..." with the URI the main archive's.
    awk '$1 == "deb" {
             uri = ($2 ~ /^\[/) ? "" : $2
             for (i = 2; i <= NF && uri == ""; ++i) if ($i ~ /\]$/) uri = $(i + 1)
             if (uri ~ /\/debian\/?$/) { sub (/^deb/, "deb-src"); print }
         }' "$file"
done > "$private/parts/lumenfold.list"

if [ ! -s "$private/parts/lumenfold.sources" ] && [ ! -s "$private/parts/lumenfold.list" ]; then
    echo "fetch-sources.sh: no entry for Debian's main archive in $etc" >&2
    exit 1
fi

apt_private=(
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$private/parts"
    -o "Dir::State::Lists=$private/lists" -o "Dir::Cache=$private/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_private[@]}" update -qq
apt-get "${apt_private[@]}" source -qq --download-only "${print_uris[@]}" "$@"
