# Saves every factory preset of TABLE as OUTPUT/<name>.vstpreset with the renderer RENDER.
# Run with cmake -P. For a Windows renderer, WINE names Wine, WINEPREFIX its prefix and BUNDLE
# the module to load; paths are handed over as the Windows program names them.

file(STRINGS "${TABLE}" rows ENCODING UTF-8)
list(POP_FRONT rows header)
string(REPLACE "\t" ";" ids "${header}")
list(REMOVE_AT ids 0 1)

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")

# Wine's Z: drive is the Unix root.
function(windows_path path out)
    string(REPLACE "/" "\\" converted "Z:${path}")
    set(${out} "${converted}" PARENT_SCOPE)
endfunction()

set(command "${RENDER}")
if(WINE)
    set(ENV{WINEPREFIX} "${WINEPREFIX}")
    # Wine links the prefix's Documents and the like to the home folder and writes menu entries
    # into it: the build's Wine has a home of its own beside the prefix, never the user's.
    set(ENV{HOME} "${WINEPREFIX}-home")
    set(ENV{XDG_CONFIG_HOME} "${WINEPREFIX}-home/.config")
    set(ENV{XDG_DATA_HOME} "${WINEPREFIX}-home/.local/share")
    file(MAKE_DIRECTORY "${WINEPREFIX}-home")
    set(ENV{WINEDEBUG} "-all")
    set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")   # no offer to install Mono or Gecko
    windows_path("${BUNDLE}" bundle)
    set(command "${WINE}" "${RENDER}" --plugin "${bundle}")
endif()

foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" cells "${row}")
    list(POP_FRONT cells name sound)
    set(arguments "")
    foreach(id value IN ZIP_LISTS ids cells)
        list(APPEND arguments --set "${id}=${value}")
    endforeach()

    set(preset "${OUTPUT}/${name}.vstpreset")
    if(WINE)
        windows_path("${preset}" preset)
    endif()

    execute_process(COMMAND ${command} -q ${arguments} --save-state "${preset}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}/${name}.vstpreset")
        message(FATAL_ERROR "could not save the preset '${name}'")
    endif()
endforeach()
