# The gSOAP runtime (stdsoap2.cpp) compiled from Debian's source package, and
# the generator soapcpp2 from the installed package, which must be the same
# version (the generated stub checks it).

find_program(SOAPCPP2 soapcpp2 REQUIRED)
set(GSOAP_IMPORT_DIR /usr/share/gsoap/import CACHE PATH "soapcpp2 import directory")

set(GSOAP_SOURCE_DIR "" CACHE PATH "Directory holding gSOAP's stdsoap2.cpp (fetched when empty)")
if(NOT GSOAP_SOURCE_DIR)
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-gsoap-source
        OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "No gSOAP source: scripts/fetch-gsoap-source has said why above. Configure "
                            "again once that is mended, or with -DGSOAP_SOURCE_DIR=DIR (a folder holding "
                            "stdsoap2.cpp); until then this build tree is not usable.")
    endif()
    set(GSOAP_SOURCE_DIR ${fetched} CACHE PATH "Directory holding gSOAP's stdsoap2.cpp" FORCE)
endif()
if(NOT EXISTS ${GSOAP_SOURCE_DIR}/stdsoap2.cpp)
    message(FATAL_ERROR "No stdsoap2.cpp in GSOAP_SOURCE_DIR=${GSOAP_SOURCE_DIR}")
endif()

# The runtime as the library uses it (the values and why: docs/performance.md):
# no global namespace table, small tables for multi-referenced values (our
# messages hold none), no allocation above twice what a peer may send, and a
# 4 KiB socket buffer. They change struct soap for every translation unit
# that includes stdsoap2.h: PUBLIC. The library adds its allocation and
# wiping hooks to this target (library/CMakeLists.txt).
add_library(gsoap_runtime OBJECT ${GSOAP_SOURCE_DIR}/stdsoap2.cpp)
target_include_directories(gsoap_runtime PUBLIC ${GSOAP_SOURCE_DIR})
target_compile_definitions(gsoap_runtime PUBLIC WITH_NONAMESPACES SOAP_PTRHASH=32 SOAP_IDHASH=19
    SOAP_MAXALLOCSIZE=131072 SOAP_BUFLEN=4096)

# The blocks and objects the toolkit frees may hold secrets (a peer may
# repeat the password): the header sets the SOAP_FREE hook and the ways of
# making and deleting objects, which wipe what they free, for the runtime
# and for the code generated for it alike (GSOAP_CODE_OPTIONS).
set(GSOAP_CODE_OPTIONS -w -include ${PROJECT_SOURCE_DIR}/library/WipingObjects.h)
# Third-party code: built as shipped, its warnings are not ours to fix.
set_source_files_properties(${GSOAP_SOURCE_DIR}/stdsoap2.cpp PROPERTIES COMPILE_OPTIONS "${GSOAP_CODE_OPTIONS}")
# Each allocation the runtime could not make is recorded for the context's
# AllocationRecord, where it has one (library/AllocationRecord.h).
set_property(SOURCE ${GSOAP_SOURCE_DIR}/stdsoap2.cpp APPEND PROPERTY
    COMPILE_OPTIONS "-include;${PROJECT_SOURCE_DIR}/library/RecordingMalloc.h")
target_link_libraries(gsoap_runtime PUBLIC valdrin_wipe PRIVATE valdrin_warnings)
if(WIN32)
    target_link_libraries(gsoap_runtime PUBLIC ws2_32)
endif()

# soapcpp2 on DECLARATION into OUT_DIR; FLAGS choose the side (-C client, -S
# server). Sets <VAR>_SOURCES to the generated translation units.
function(gsoap_generate var declaration out_dir)
    set(flags ${ARGN})
    get_filename_component(base ${declaration} NAME_WE)
    if("-S" IN_LIST flags)
        set(role Service)
    else()
        set(role Proxy)
    endif()
    set(outputs
        ${out_dir}/soapStub.h ${out_dir}/soapH.h ${out_dir}/soapC.cpp
        ${out_dir}/soapscloseSOAP${role}.h ${out_dir}/soapscloseSOAP${role}.cpp)
    # Run beside the declaration with relative paths: soapcpp2 writes the
    # paths it is given into the generated code, which then would differ
    # from one build directory to the next.
    get_filename_component(declaration_dir ${declaration} DIRECTORY)
    get_filename_component(declaration_name ${declaration} NAME)
    file(RELATIVE_PATH relative_out_dir ${declaration_dir} ${out_dir})
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
        COMMAND ${SOAPCPP2} -i -L -x -w ${flags} -I${GSOAP_IMPORT_DIR} -d ${relative_out_dir} ${declaration_name}
        WORKING_DIRECTORY ${declaration_dir}
        DEPENDS ${declaration}
        COMMENT "Generating the ${role} binding from ${base}"
        VERBATIM)
    set(${var}_SOURCES ${out_dir}/soapC.cpp ${out_dir}/soapscloseSOAP${role}.cpp PARENT_SCOPE)
endfunction()
