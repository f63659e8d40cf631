# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P embed_file.cmake
# Writes INPUT's bytes as the definitions of kSYMBOLBytes[] and kSYMBOLSize,
# so the program carries the file whole.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "#include <cstddef>\n#include <cstdint>\n\nnamespace quorel {\n\n"
  "extern const uint8_t k${SYMBOL}Bytes[];\nextern const std::size_t k${SYMBOL}Size;\n"
  "const uint8_t k${SYMBOL}Bytes[] = {\n${bytes}\n};\nconst std::size_t k${SYMBOL}Size = ${size};\n\n}  // namespace quorel\n")
