# Turns a binary file into a C++ byte array: cmake -DENTRADA=f -DSAIDA=out.cpp -P embutir.cmake
file(READ ${ENTRADA} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR tamanho "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," corpo "${hex}")
file(WRITE ${SAIDA} "#include <cstddef>\n#include <cstdint>\nnamespace visualizador {\nextern const std::uint8_t simboloPNG[] = {${corpo}};\nextern const std::size_t simboloPNGTamanho = ${tamanho};\n}\n")
