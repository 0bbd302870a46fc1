# Writes the bytes of INPUT (exactly 4096) as the C++ array behind defaultFontImage().
file(SIZE ${INPUT} size)
if(NOT size EQUAL 4096)
  message(FATAL_ERROR "${INPUT} must be exactly 4096 bytes, it has ${size}")
endif()
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from data/kamenic.fon at build time.\n"
  "#include \"text/DefaultFont.h\"\n\n"
  "namespace dialclock {\n\n"
  "namespace {\nconstexpr std::uint8_t glyphBytes[4096] = {\n    ${bytes}\n};\n}  // namespace\n\n"
  "std::span<const std::uint8_t, 4096> defaultFontImage() { return glyphBytes; }\n\n"
  "}  // namespace dialclock\n")
