# What `cmake --install` puts under the prefix: the library with a sample
# Valdrin.ini.example beside it, its header, the host program and the demo
# service, a CMake package with the imported target Valdrin::Valdrin,
# on Linux a pkg-config file, the service's WSDL and schema, and the
# licences with a short README and the changelog. Nothing of the tests, of
# the toolkit or of the generated binding: the internal libraries are linked
# into the shared library and stay out of the exported target.
include(CMakePackageConfigHelpers)

# Writes SOURCE's text to DESTINATION as Windows' own tools read text: CR LF
# line ends, and UTF-8 with its byte-order mark where it holds non-ASCII
# text (without one Notepad and the like read it in the ANSI code page). At
# configure time; configures again when SOURCE changes.
function(valdrin_write_crlf source destination)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(REGEX MATCH "[^\t\r\n -~]" non_ascii "${text}")
    if(non_ascii)
        string(ASCII 239 187 191 utf8_mark)
        string(PREPEND text "${utf8_mark}")
    endif()
    file(WRITE ${destination}.new "${text}")
    file(COPY_FILE ${destination}.new ${destination} ONLY_IF_DIFFERENT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(VALDRIN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Valdrin CACHE STRING
    "Where the CMake package goes, relative to the prefix")
set(VALDRIN_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR} CACHE STRING
    "Where the licences, the README and the changelog go, relative to the prefix (archives: .)")
set(VALDRIN_INSTALL_CONTRACTDIR ${CMAKE_INSTALL_DATADIR}/Valdrin CACHE STRING
    "Where the service's WSDL and schema go, relative to the prefix")
option(VALDRIN_SPLIT_DEBUG_INFO
    "Install stripped binaries, each with its debug information in FILE.debug beside it" OFF)

set(shipped_programs valdrin-close sessionclose-demo)

install(TARGETS Valdrin EXPORT ValdrinTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The library reads Valdrin.ini beside itself: the sample goes there, under
# a name the library does not read until the user copies it.
if(WIN32)
    set(VALDRIN_INSTALL_LIBRARYDIR ${CMAKE_INSTALL_BINDIR})
else()
    set(VALDRIN_INSTALL_LIBRARYDIR ${CMAKE_INSTALL_LIBDIR})
endif()
if(WIN32)
    valdrin_write_crlf(${PROJECT_SOURCE_DIR}/docs/Valdrin.ini.example ${PROJECT_BINARY_DIR}/package/Valdrin.ini.example)
    install(FILES ${PROJECT_BINARY_DIR}/package/Valdrin.ini.example DESTINATION ${VALDRIN_INSTALL_LIBRARYDIR})
else()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/Valdrin.ini.example DESTINATION ${VALDRIN_INSTALL_LIBRARYDIR})
endif()
install(FILES ${VALDRIN_CONTRACT_FILES} DESTINATION ${VALDRIN_INSTALL_CONTRACTDIR})
install(FILES ${PROJECT_SOURCE_DIR}/library/Valdrin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32 AND EXISTS ${PROJECT_SOURCE_DIR}/library/Valdrin.def)
    install(FILES ${PROJECT_SOURCE_DIR}/library/Valdrin.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(TARGETS ${shipped_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(VALDRIN_SPLIT_DEBUG_INFO)
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "VALDRIN_SPLIT_DEBUG_INFO needs objcopy (CMAKE_OBJCOPY)")
    endif()
    # KIND|PATH; a library keeps the symbols it needs for linking.
    set(split_files "library|${VALDRIN_INSTALL_LIBRARYDIR}/$<TARGET_FILE_NAME:Valdrin>")
    foreach(program IN LISTS shipped_programs)
        list(APPEND split_files "program|${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
    endforeach()
    install(CODE "
        set(objcopy \"${CMAKE_OBJCOPY}\")
        set(split_files \"${split_files}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake\")")
endif()

# The CMake package: find_package(Valdrin CONFIG) in any project.
install(EXPORT ValdrinTargets NAMESPACE Valdrin:: DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ValdrinConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/ValdrinConfig.cmake
    INSTALL_DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ValdrinConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/package/ValdrinConfig.cmake
    ${PROJECT_BINARY_DIR}/package/ValdrinConfigVersion.cmake
    DESTINATION ${VALDRIN_INSTALL_CMAKEDIR})

# pkg-config, found relative to the file itself so that the tree may move.
if(NOT WIN32)
    set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_PREFIX}/${pkgconfig_dir} ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" pkgconfig_to_prefix "${pkgconfig_to_prefix}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/valdrin.pc.in ${PROJECT_BINARY_DIR}/package/valdrin.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/package/valdrin.pc DESTINATION ${pkgconfig_dir})
endif()

# The licences: our own code's (MIT), what the binaries hold of others and
# under which terms, and the GPL v2 text under which the binaries go out.
set(gpl2_text /usr/share/common-licenses/GPL-2)
if(NOT EXISTS ${gpl2_text})
    message(FATAL_ERROR "No GPL v2 text at ${gpl2_text} (Debian's base-files package)")
endif()
# The user's documents. On Windows they go out with CR LF line ends and
# names that Windows opens (FILE.txt); the sample settings too.
set(shipped_documents LICENSE THIRD-PARTY-NOTICES ${gpl2_text} CHANGELOG.md)
if(WIN32)
    foreach(document IN LISTS shipped_documents)
        if(NOT IS_ABSOLUTE ${document})
            set(document ${PROJECT_SOURCE_DIR}/${document})
        endif()
        get_filename_component(name ${document} NAME_WE)
        valdrin_write_crlf(${document} ${PROJECT_BINARY_DIR}/package/${name}.txt)
        install(FILES ${PROJECT_BINARY_DIR}/package/${name}.txt DESTINATION ${VALDRIN_INSTALL_DOCDIR})
    endforeach()
else()
    list(TRANSFORM shipped_documents PREPEND ${PROJECT_SOURCE_DIR}/ REGEX "^[^/]")
    install(FILES ${shipped_documents} DESTINATION ${VALDRIN_INSTALL_DOCDIR})
endif()

# The bill of materials, the same file on every platform.
include(${PROJECT_SOURCE_DIR}/cmake/BillOfMaterials.cmake)
install(FILES ${VALDRIN_BILL_OF_MATERIALS} DESTINATION ${VALDRIN_INSTALL_DOCDIR})

# The examples the guide builds and runs, beside it (at the top of an
# archive): a C host, the Python and the C# one.
set(shipped_examples c/closeSession.c python/close_session.py csharp/CloseSession.cs)
foreach(example IN LISTS shipped_examples)
    get_filename_component(name ${example} NAME)
    if(WIN32)
        valdrin_write_crlf(${PROJECT_SOURCE_DIR}/examples/${example} ${PROJECT_BINARY_DIR}/package/examples/${name})
        install(FILES ${PROJECT_BINARY_DIR}/package/examples/${name} DESTINATION ${VALDRIN_INSTALL_DOCDIR}/examples)
    else()
        install(FILES ${PROJECT_SOURCE_DIR}/examples/${example} DESTINATION ${VALDRIN_INSTALL_DOCDIR}/examples)
    endif()
endforeach()

# The user's guide: docs/package-README.txt, one text for every platform.
# Its lines marked "L|" are Linux's, "W|" Windows'; the others are both's.
# It names the version and the service namespace of this build, and its
# commands are this platform's, run from the top of the tree.
if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(VALDRIN_PROCESSOR "64-bit, x64")
    else()
        set(VALDRIN_PROCESSOR "32-bit, x86")
    endif()
    set(VALDRIN_PLATFORM "Windows (${VALDRIN_PROCESSOR})")
    set(VALDRIN_STEP_COPY "copy bin\\Valdrin.ini.example bin\\Valdrin.ini")
    set(VALDRIN_STEP_PRIVATE "icacls bin\\Valdrin.ini /inheritance:r /grant:r \"%USERNAME%:F\"")
    set(VALDRIN_STEP_CHECK "bin\\valdrin-close.exe --check")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(VALDRIN_DOTNET_PLATFORM x64)
    else()
        set(VALDRIN_DOTNET_PLATFORM x86)
    endif()
    set(VALDRIN_DOC_LICENSE LICENSE.txt)
    set(VALDRIN_DOC_GPL GPL-2.txt)
    set(VALDRIN_DOC_NOTICES THIRD-PARTY-NOTICES.txt)
    set(guide_keep W)
else()
    set(VALDRIN_PLATFORM Linux)
    set(VALDRIN_STEP_COPY "cp lib/Valdrin.ini.example lib/Valdrin.ini")
    set(VALDRIN_STEP_PRIVATE "chmod 600 lib/Valdrin.ini")
    set(VALDRIN_STEP_CHECK "bin/valdrin-close --check")
    set(VALDRIN_DOC_LICENSE LICENSE)
    set(VALDRIN_DOC_GPL GPL-2)
    set(VALDRIN_DOC_NOTICES THIRD-PARTY-NOTICES)
    set(guide_keep L)
endif()
string(LENGTH "Valdrin ${PROJECT_VERSION} for ${VALDRIN_PLATFORM}" title_length)
string(REPEAT "=" ${title_length} VALDRIN_TITLE_RULE)
configure_file(${PROJECT_SOURCE_DIR}/docs/package-README.txt ${PROJECT_BINARY_DIR}/package/README.all.txt @ONLY)
file(READ ${PROJECT_BINARY_DIR}/package/README.all.txt guide)
if(guide_keep STREQUAL "L")
    string(REGEX REPLACE "\nW\\|[^\n]*" "" guide "${guide}")
else()
    string(REGEX REPLACE "\nL\\|[^\n]*" "" guide "${guide}")
endif()
string(REGEX REPLACE "\n[LW]\\|" "\n" guide "${guide}")
file(WRITE ${PROJECT_BINARY_DIR}/package/README.lf.txt "${guide}")
if(WIN32)
    valdrin_write_crlf(${PROJECT_BINARY_DIR}/package/README.lf.txt ${PROJECT_BINARY_DIR}/package/README.txt)
else()
    configure_file(${PROJECT_BINARY_DIR}/package/README.lf.txt ${PROJECT_BINARY_DIR}/package/README.txt COPYONLY)
endif()
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION ${VALDRIN_INSTALL_DOCDIR})
