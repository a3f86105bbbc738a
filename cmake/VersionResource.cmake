# The version resource of a Windows binary: the version of project(), the
# copyright of LICENSE's holder line, and a description that names the
# processor, so that the 32-bit and the 64-bit file tell themselves apart
# in the file's properties.
#   valdrin_version_resource(TARGET FILE_NAME DESCRIPTION)
# FILE_NAME is the binary's file name (Valdrin.dll, valdrin-close.exe).
function(valdrin_version_resource target file_name description)
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE resource_copyright REGEX "^Copyright " LIMIT_COUNT 1)
    if(NOT resource_copyright)
        message(FATAL_ERROR "LICENSE has no line starting with \"Copyright \"")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
    # "Copyright (c) 2026 the Valdrin developers": the holder is what follows the year.
    string(REGEX REPLACE "^Copyright (\\([cC]\\) )?[0-9, -]+ " "" resource_holder "${resource_copyright}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(resource_processor "64-bit x64")
    else()
        set(resource_processor "32-bit x86")
    endif()
    if(file_name MATCHES "\\.dll$")
        set(resource_file_type VFT_DLL)
    else()
        set(resource_file_type VFT_APP)
    endif()
    get_filename_component(resource_internal_name ${file_name} NAME_WE)
    set(resource_file_name ${file_name})
    set(resource_description "${description}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
