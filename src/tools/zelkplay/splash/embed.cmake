# Writes OUT, a C++ source that holds the bytes of the movie IN as zelkplay::kSplashMovie (no IN:
# an empty movie, size 0).
set(bytes "")
if(DEFINED IN)
  file(READ ${IN} bytes HEX)
endif()
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " array "${array}")
if(size EQUAL 0)
  set(array "0")
endif()
file(WRITE ${OUT} "// Made at build time by embed.cmake.\n"
     "#include \"src/tools/zelkplay/splash/splashmovie.h\"\n\n"
     "namespace zelkplay {\n\n"
     "alignas(32) const unsigned char kSplashMovie[] = {\n    ${array}\n};\n"
     "const size_t kSplashMovieSize = ${size};\n\n"
     "}  // namespace zelkplay\n")
