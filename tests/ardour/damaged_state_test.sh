#!/usr/bin/env bash
# A session whose saved LV2 state was damaged in front ("-1." for its size, as a hand edit or a
# broken disk may leave it) opens in Debian's Ardour: the plug-in refuses the state and tells
# Ardour's log, and keeps the values Ardour holds for its ports. Before, the framework reserved
# the size it read and the exception it threw ended Ardour at every try to open the session.
#   damaged_state_test.sh PLUGIN   (the folder lumenfold.lv2)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ardour.sh"
ardour_setup LV2 "$1"

created="$(ardour_session create shine=0.3 decay=0.6)"
expected="$(lumenfold_values <<< "$created")"

states=("$session"/plugins/*/state*/state.ttl)
[ -f "${states[0]}" ] || { echo "Ardour saved no LV2 state in $session/plugins"; exit 1; }
sed -i 's/\(StateString> "\)[0-9]*\./\1-1./' "${states[@]}"
grep -q 'StateString> "-1\.' "${states[@]}" || { echo "the saved state was not damaged as meant"; exit 1; }

reopened="$(ardour_session reopen)"

status=0
grep -q "lumenfold: the saved state was refused" <<< "$reopened" \
    || { echo "Ardour's log tells nothing of the refused state:"; echo "$reopened"; status=1; }
if [ "$(lumenfold_values <<< "$reopened")" != "$expected" ]; then
    echo "after reopening, Ardour shows"; lumenfold_values <<< "$reopened"; echo "instead of"; echo "$expected"
    status=1
fi
exit "$status"
