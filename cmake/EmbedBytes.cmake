# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAMESPACE=NS -DNAME=NAME -P EmbedBytes.cmake
# writes a C++ file defining NS::NAME, the bytes of INPUT unchanged, and
# NS::NAMESize, their number: a build product, made afresh from INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
get_filename_component(source ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
    "// The bytes of ${source}, made at build time.\n"
    "#include <cstddef>\n"
    "namespace ${NAMESPACE} {\n"
    "extern const unsigned char ${NAME}[] = {\n    ${bytes}\n};\n"
    "extern const std::size_t ${NAME}Size = ${size};\n"
    "}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
