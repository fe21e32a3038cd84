#!/usr/bin/env bash
# Removes what scripts/run.sh installed for the user: the VST3 module, the LV2 bundle and the
# factory presets it copied, as its record lists them. A preset the user has changed or saved
# stays, and so does every folder that holds anything else. The Debian package is removed with
# "sudo apt purge lumenfold".
set -euo pipefail

record="${XDG_DATA_HOME:-$HOME/.local/share}/lumenfold/installed-for-user"

if [ ! -f "$record" ]; then
    echo "nothing to remove: lumenfold was not installed for you by scripts/run.sh (no $record)"
    exit 0
fi

while read -r kind rest; do
    case "$kind" in
        bundle) rm -rf "$rest"; echo "removed $rest" ;;
        preset)
            read -r sum file <<< "$rest"
            if [ -f "$file" ] && [ "$(sha256sum "$file" | cut -d' ' -f1)" = "$sum" ]; then
                rm -f "$file"
            elif [ -e "$file" ]; then
                echo "kept $file (changed since it was installed)"
            fi ;;
    esac
done < "$record"

# The folders the install made, deepest first, where nothing else is left in them.
folders="$(awk '$1 == "folder" { sub (/^folder /, ""); print }' "$record" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)"
rm -f "$record"
while IFS= read -r folder; do
    [ -n "$folder" ] && rmdir "$folder" 2> /dev/null || true
done <<< "$folders"
echo "lumenfold is removed from your plug-in folders"
