#!/usr/bin/env bash
# Runs a test's command once the programs it needs are there. A missing one fails the test with a
# single line naming the Debian package that brings it (the setup installs them all, so this is
# for a machine set up by hand).
#   needs.sh PROGRAM=PACKAGE [PROGRAM=PACKAGE ...] [file:PATH=HOW ...] -- COMMAND [ARGUMENT ...]
# A PROGRAM may be a pattern, such as 'ardour*-lua' for whichever Ardour the archive has; a
# file:PATH must exist, and HOW says what makes it.
set -euo pipefail

find_program() {
    local pattern="$1" folder candidate
    local IFS=:
    for folder in $PATH; do
        for candidate in $folder/$pattern; do
            if [ -x "$candidate" ]; then
                echo "$candidate"
                return 0
            fi
        done
    done
    return 1
}

while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    program="${1%%=*}"
    package="${1#*=}"
    shift
    if [ "${program#file:}" != "$program" ]; then
        if [ ! -e "${program#file:}" ]; then
            echo "missing ${program#file:}: $package"
            exit 1
        fi
    elif ! find_program "$program" > /dev/null; then
        echo "missing $program: install the Debian package $package (apt-get install $package)"
        exit 1
    fi
done

[ "${1:-}" = "--" ] && shift
exec "$@"
