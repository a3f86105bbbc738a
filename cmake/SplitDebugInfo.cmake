# Run at install time (see Install.cmake) on a fresh prefix: moves the debug
# information of each installed binary into FILE.debug beside it, strips the
# binary and links it to that file (.gnu_debuglink: its name and checksum),
# so that a debugger finds it. Expects objcopy, the toolchain's own, and
# split_files, a list of KIND|PATH (KIND library or program, PATH relative to
# the prefix). objcopy writes SOURCE_DATE_EPOCH (else the current time) into
# a PE header's time stamp; scripts/package sets it to the commit's time.
foreach(entry IN LISTS split_files)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 kind)
    list(GET entry 1 path)
    set(binary "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${path}")
    if(kind STREQUAL "library")
        set(strip --strip-unneeded)
    else()
        set(strip --strip-all)
    endif()
    get_filename_component(directory "${binary}" DIRECTORY)
    get_filename_component(name "${binary}" NAME)
    message(STATUS "Splitting debug information: ${binary}.debug")
    # From the binary's own directory: the link records the name it is given.
    execute_process(
        COMMAND "${objcopy}" --only-keep-debug "${name}" "${name}.debug"
        COMMAND_ERROR_IS_FATAL ANY
        WORKING_DIRECTORY "${directory}")
    execute_process(
        COMMAND "${objcopy}" ${strip} "--add-gnu-debuglink=${name}.debug" "${name}"
        COMMAND_ERROR_IS_FATAL ANY
        WORKING_DIRECTORY "${directory}")
    file(CHMOD "${binary}.debug" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
