# Completes the LV2 description that the framework writes into the bundle after each link:
#   - the plug-in's class (an echo and reverb effect) and its licence, and no empty e-mail
#     address (which would read as the file's own address);
#   - the factory presets in the manifest (PRESET_LINES, written by lumenfold-lv2-presets) in
#     place of the framework's entry for the plug-in's single, nameless program.
# Run with cmake -P, with BUNDLE set to the bundle's folder. Running it twice changes nothing.

foreach(file dsp.ttl manifest.ttl)
    if(NOT EXISTS "${BUNDLE}/${file}")
        message(FATAL_ERROR "${BUNDLE}/${file} is missing: the framework wrote no description")
    endif()
endforeach()

file(READ "${BUNDLE}/dsp.ttl" dsp)

set(plugin_class "lv2:Plugin , lv2:DelayPlugin")
set(licence "<https://spdx.org/licenses/GPL-3.0-or-later>")

if(NOT dsp MATCHES "doap:license")
    string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name" "\ta ${plugin_class} ;\n\tdoap:license ${licence} ;\n\tdoap:name" dsp "${dsp}")
endif()
if(NOT dsp MATCHES "doap:license")
    message(FATAL_ERROR "dsp.ttl: the plug-in's description has a form this script does not know")
endif()
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REPLACE "\ta lv2:Plugin ;" "\ta ${plugin_class} ;" manifest "${manifest}")

string(REPLACE ";" "<semicolon>" manifest "${manifest}")
string(REPLACE "\n\n" ";" blocks "${manifest}")
set(kept "")
foreach(block IN LISTS blocks)
    if(NOT block MATCHES "a pset:Preset" AND NOT block STREQUAL "")
        list(APPEND kept "${block}")
    endif()
endforeach()
list(JOIN kept "\n\n" manifest)
string(REPLACE "<semicolon>" ";" manifest "${manifest}")
string(STRIP "${manifest}" manifest)

if(PRESET_LINES)
    file(READ "${PRESET_LINES}" presets)
    string(STRIP "${presets}" presets)
    string(APPEND manifest "\n\n${presets}")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}\n")
