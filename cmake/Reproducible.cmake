# Binaries that depend only on the sources and the tools, not on where or
# when they were built: the same commit gives the same bytes in any checkout.
# scripts/package turns this on; development builds keep their absolute
# paths, which debuggers find without help.
option(VALDRIN_REPRODUCIBLE "No build paths or link times in the binaries (release builds)" OFF)

if(VALDRIN_REPRODUCIBLE)
    # Paths in debug information and __FILE__: the source tree as ".", the
    # unpacked toolkit source package and the build tree (which holds the
    # generated binding) by fixed names. GCC applies the last matching map,
    # so the trees that may lie inside the source tree come after it. Set as
    # the languages' flags, which reach every target of the build, also
    # those defined before this file (the toolkit's runtime).
    get_filename_component(gsoap_package_dir ${GSOAP_SOURCE_DIR} DIRECTORY)
    get_filename_component(gsoap_package_name ${gsoap_package_dir} NAME)
    set(prefix_maps
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
        "-ffile-prefix-map=${gsoap_package_dir}=${gsoap_package_name}"
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
    list(JOIN prefix_maps " " prefix_maps)
    string(APPEND CMAKE_C_FLAGS " ${prefix_maps}")
    string(APPEND CMAKE_CXX_FLAGS " ${prefix_maps}")
    if(WIN32)
        # A PE header otherwise holds the time of linking.
        string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-insert-timestamp")
        string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--no-insert-timestamp")
    endif()
endif()
