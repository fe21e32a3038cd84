#!/usr/bin/env bash
# The Windows build fetches Debian's libpng and libjpeg sources whichever kind of sources file
# the machine has (deb822 or classic), and leaves the machine's apt configuration as it was.
# Usage: fetch_sources_test.sh FETCH_SCRIPT
set -euo pipefail

fetch="$1"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT

# The machine's main archive, whatever file names it: the entries apt reads for binary packages.
read -r uri suite < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' \
                      | awk '$1 ~ /\/debian\/$/' | sort | head -n 1)
[ -n "${uri:-}" ] || { echo "no entry for Debian's main archive on this machine"; exit 1; }
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

mkdir -p "$work/deb822/sources.list.d" "$work/classic/sources.list.d"
printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' "$uri" "$suite" "$keyring" \
    > "$work/deb822/sources.list.d/debian.sources"
printf 'deb [signed-by=%s] %s %s main\n' "$keyring" "$uri" "$suite" > "$work/classic/sources.list"

snapshot() { find /etc/apt -type f -print0 | sort -z | xargs -0 sha256sum; }
before="$(snapshot)"

status=0
for kind in deb822 classic; do
    uris="$(cd "$work" && LUMENFOLD_APT_ETC="$work/$kind" "$fetch" --print-uris libpng1.6 libjpeg-turbo)"
    for package in libpng1.6 libjpeg-turbo; do
        if ! grep -q "/${package}_[^ ]*\.dsc'" <<<"$uris"; then
            echo "$kind sources: no source package $package"; status=1
        fi
    done
done

if [ "$(snapshot)" != "$before" ]; then
    echo "the machine's apt configuration changed"; status=1
fi
exit "$status"
