# The bill of materials of this build, sbom.cdx.json (CycloneDX 1.5): Valdrin
# and each part of others its binaries hold, with the version the build used
# (the toolkit's source package, the Debian packages of the compiler's
# runtime parts) and its licence. Made again whenever the installed packages
# change; installed beside the licences.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VALDRIN_BILL_OF_MATERIALS ${PROJECT_BINARY_DIR}/package/sbom.cdx.json)
set(bill_of_materials_inputs ${PROJECT_SOURCE_DIR}/cmake/bill-of-materials.py ${GSOAP_SOURCE_DIR}/stdsoap2.cpp)
if(EXISTS /var/lib/dpkg/status)
    list(APPEND bill_of_materials_inputs /var/lib/dpkg/status)
endif()
add_custom_command(OUTPUT ${VALDRIN_BILL_OF_MATERIALS}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/bill-of-materials.py
            --system ${CMAKE_SYSTEM_NAME} --compiler ${CMAKE_CXX_COMPILER} --version ${PROJECT_VERSION}
            --gsoap-source ${GSOAP_SOURCE_DIR} --soapcpp2 ${SOAPCPP2} --output ${VALDRIN_BILL_OF_MATERIALS}
    DEPENDS ${bill_of_materials_inputs}
    COMMENT "Writing the bill of materials"
    VERBATIM)
add_custom_target(valdrin_bill_of_materials ALL DEPENDS ${VALDRIN_BILL_OF_MATERIALS})
