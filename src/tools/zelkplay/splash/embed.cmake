# Writes OUT, a C++ source that holds the bytes of the movie IN as zelkplay::kSplashMovie.
file(READ ${IN} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " array "${array}")
file(WRITE ${OUT} "// Made at build time from ${IN}.\n"
     "#include \"src/tools/zelkplay/splash/splashmovie.h\"\n\n"
     "namespace zelkplay {\n\n"
     "alignas(32) const unsigned char kSplashMovie[] = {\n    ${array}\n};\n"
     "const size_t kSplashMovieSize = ${size};\n\n"
     "}  // namespace zelkplay\n")
