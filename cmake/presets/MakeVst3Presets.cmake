# Saves every factory preset of TABLE as OUTPUT/<name>.vstpreset with the renderer RENDER.
# Run with cmake -P.

file(STRINGS "${TABLE}" rows ENCODING UTF-8)
list(POP_FRONT rows header)
string(REPLACE "\t" ";" ids "${header}")
list(REMOVE_AT ids 0 1)

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")

foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" cells "${row}")
    list(POP_FRONT cells name sound)
    set(arguments "")
    foreach(id value IN ZIP_LISTS ids cells)
        list(APPEND arguments --set "${id}=${value}")
    endforeach()

    execute_process(COMMAND "${RENDER}" -q ${arguments} --save-state "${OUTPUT}/${name}.vstpreset"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not save the preset '${name}'")
    endif()
endforeach()
