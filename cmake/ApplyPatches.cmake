# Framework patches. Each is named for the one JUCE version it fits (juce-X.Y.Z-what.patch) and
# is applied to a copy of that version's files, never to the installed framework.

# The version of the framework whose modules are in MODULES_DIR, as "X.Y.Z".
function(lumenfold_framework_version modules_dir out_var)
    file(STRINGS "${modules_dir}/juce_core/system/juce_StandardHeader.h" _lines
         REGEX "#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER)[ \t]+[0-9]+")
    set(_parts "")
    foreach(_name MAJOR_VERSION MINOR_VERSION BUILDNUMBER)
        foreach(_line IN LISTS _lines)
            if(_line MATCHES "#define JUCE_${_name}[ \t]+([0-9]+)")
                list(APPEND _parts "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endforeach()
    list(JOIN _parts "." _version)
    set(${out_var} "${_version}" PARENT_SCOPE)
endfunction()

# Applies patches, in order, to FOLDER (paths inside the patches start below it), after checking
# that each was made for the framework in MODULES_DIR. A patch must apply exactly: no fuzz, and
# no reversing of a patch that seems applied already. Any failure stops the configuration.
function(lumenfold_apply_patches folder modules_dir)
    lumenfold_framework_version("${modules_dir}" _installed)

    foreach(_patch IN LISTS ARGN)
        get_filename_component(_name "${_patch}" NAME)
        if(NOT _name MATCHES "^juce-([0-9]+\\.[0-9]+\\.[0-9]+)-")
            message(FATAL_ERROR "${_patch}: a framework patch is named juce-X.Y.Z-what.patch, for the JUCE version it fits")
        endif()
        if(NOT CMAKE_MATCH_1 STREQUAL _installed)
            message(FATAL_ERROR
                "${_name} is made for JUCE ${CMAKE_MATCH_1}, but the installed framework "
                "(Debian's juce-modules-source, ${modules_dir}) is JUCE ${_installed}. "
                "This build expects JUCE ${CMAKE_MATCH_1}: install that version, or port the patch.")
        endif()

        execute_process(COMMAND patch --forward --fuzz=0 --silent -p1 -i "${_patch}"
                        WORKING_DIRECTORY "${folder}"
                        RESULT_VARIABLE _result
                        OUTPUT_VARIABLE _output
                        ERROR_VARIABLE _output)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "${_name} does not apply exactly to JUCE ${_installed} in ${modules_dir}:\n${_output}")
        endif()
    endforeach()
endfunction()
