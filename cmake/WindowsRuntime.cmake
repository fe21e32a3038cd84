# What every Windows program and module of the project links besides the framework: the image
# libraries built for mingw-w64 (scripts/windows/mingw-deps.sh) and the compiler's own runtime,
# linked statically so the module and the tools import nothing but Windows' own DLLs.

set(LUMENFOLD_MINGW_PREFIX "" CACHE PATH "Folder with the mingw-w64 builds of libpng and libjpeg")

foreach(_library png jpeg)
    string(TOUPPER "${_library}" _name)
    find_library(LUMENFOLD_${_name}_LIBRARY NAMES lib${_library}.a ${_library}
                 PATHS "${LUMENFOLD_MINGW_PREFIX}/lib" REQUIRED)
endforeach()

add_library(lumenfold_windows_runtime INTERFACE)
target_include_directories(lumenfold_windows_runtime SYSTEM INTERFACE "${LUMENFOLD_MINGW_PREFIX}/include")
# zlib from Debian's mingw package, by name: with -static the linker takes its static archive.
target_link_libraries(lumenfold_windows_runtime INTERFACE
    "${LUMENFOLD_PNG_LIBRARY}" "${LUMENFOLD_JPEG_LIBRARY}" z)
# On the interface, so they reach every module and program that links this target.
target_link_options(lumenfold_windows_runtime INTERFACE -static -static-libgcc -static-libstdc++
                    $<$<CONFIG:Release>:-s>)
