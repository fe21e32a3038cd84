# Applies patches, in order, to a copy of the packaged framework in FOLDER (paths inside the
# patches start below it); the configuration stops if one does not apply.
function(lumenfold_apply_patches folder)
    foreach(_patch IN LISTS ARGN)
        execute_process(COMMAND patch --batch --silent -p1 -i "${_patch}"
                        WORKING_DIRECTORY "${folder}"
                        RESULT_VARIABLE _result)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "${_patch} does not apply to the packaged JUCE")
        endif()
    endforeach()
endfunction()
