#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet (as root or
# via sudo). Where another program holds the package manager (a desktop's automatic updates),
# it waits for it, up to LUMENFOLD_APT_LOCK_WAIT seconds (default 300).
set -euo pipefail

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

[ "${#missing[@]}" -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
wait_for_lock="${LUMENFOLD_APT_LOCK_WAIT:-300}"

# apt waits for dpkg's lock itself, as long as it is told to.
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$wait_for_lock" "$@"; }

# The package lists' lock it does not wait for: that wait is done here.
deadline=$((SECONDS + wait_for_lock))
until output="$(apt_get update -qq 2>&1)"; do
    if ! grep -q "Could not get lock" <<< "$output" || [ "$SECONDS" -ge "$deadline" ]; then
        echo "$output" >&2
        exit 1
    fi
    echo "Waiting for the package lists, which another program holds..."
    sleep 2
done
[ -z "$output" ] || echo "$output"

apt_get install -y -qq --no-install-recommends "${missing[@]}"
