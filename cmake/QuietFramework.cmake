# The framework's warnings are the framework's: its headers are included as system headers
# wherever its modules are used, and its own sources (the modules, the plug-in clients and the
# SDKs they bring, the patched copies of them among them) compile without warnings. What a build
# prints is then the project's own.
#   lumenfold_quiet_framework()   after every target that uses the framework is defined

function(lumenfold_quiet_framework)
    get_property(_targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    set(_framework_sources)

    foreach(_target IN LISTS _targets)
        if(NOT _target MATCHES "^juce_")
            continue()
        endif()

        # The framework's own programs (its LV2 description writer) are the framework's whole.
        get_target_property(_type ${_target} TYPE)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            if(_type STREQUAL "EXECUTABLE")
                target_compile_options(${_target} PRIVATE -w)
            endif()
            continue()
        endif()

        get_target_property(_includes ${_target} INTERFACE_INCLUDE_DIRECTORIES)
        if(_includes)
            set_property(TARGET ${_target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_includes})
        endif()

        get_target_property(_sources ${_target} INTERFACE_SOURCES)
        if(_sources)
            foreach(_source IN LISTS _sources)
                if(NOT _source MATCHES "^\\$<")
                    list(APPEND _framework_sources "${_source}")
                endif()
            endforeach()
        endif()
    endforeach()

    # Each target that compiles them may live in another folder; their properties are set there.
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
            continue()
        endif()
        set_source_files_properties(${_framework_sources} TARGET_DIRECTORY ${_target}
                                    PROPERTIES COMPILE_OPTIONS "-w")
    endforeach()
endfunction()
