// zelkinfo's two ways of printing a movie's description.
#pragma once
#include <ostream>
#include <string>

#include "moviefile.h"
#include "movieinfo.h"

namespace zelkinfo {

// frames: the file to list every frame from (--frames), or null. The listing adds the damaged
// packets that it finds to the movie's problems.
void PrintText(std::ostream& out, MovieInfo& movie, MovieFile* frames);
void PrintJson(std::ostream& out, MovieInfo& movie, MovieFile* frames);
// The JSON form of a file that cannot be read: {"file": ..., "error": ...}.
void PrintJsonError(std::ostream& out, const std::string& path, const std::string& error);

}  // namespace zelkinfo
