// What a movie name of the option string opens: a plain file (".zlk" added when it has no
// extension), a movie inside another file at a byte offset ("file|offset"), or a movie attached
// to the player's own program file (":offset").
#ifndef ZELKPLAY_CORE_MOVIENAME_H
#define ZELKPLAY_CORE_MOVIENAME_H

#include <cstdint>
#include <string>

namespace zelkplay {

struct MovieName {
  enum Form { Plain, InFile, InProgram } form = Plain;
  std::string file;     // the file to open (empty for InProgram: the program's own file)
  uint64_t offset = 0;  // byte offset of the movie inside the file
  uint32_t openFlags = 0;
};

MovieName ResolveMovieName(const std::string& name);

// The window title for a plain name: the part after its last ':', '/' or '\', then
// " - Zelk Video Player".
std::string WindowTitleFor(const std::string& name);

}  // namespace zelkplay

#endif
