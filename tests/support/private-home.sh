#!/usr/bin/env bash
# Runs a test's command with a home of its own, empty, and removed afterwards: whatever the
# programs it starts read or write for their user (the editor's size, presets in ~/.vst3 and
# ~/.lv2, Ardour's and Audacity's configuration, what Wine links a prefix's folders to) is the
# test's own, so the tester's settings never change a result and the tester's folders stay
# as they were.
#   private-home.sh COMMAND [ARGUMENT ...]
set -u

home="$(mktemp -d "${TMPDIR:-/tmp}/lumenfold-test-home.XXXXXX")" || exit 1
trap 'rm -rf "$home"' EXIT

export HOME="$home"
# Unset, the folders for configuration, data and caches are the home's own, also for a test's
# script that gives its host a home of its own again.
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
# Where a user may point hosts at plug-ins of their own; the tests name their own plug-ins.
unset LV2_PATH VST3_PATH

"$@"
