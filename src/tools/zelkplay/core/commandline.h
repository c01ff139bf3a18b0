// The real command line as the option string takes it. On Linux the arguments arrive one by one
// and file names use '/', which the option string reads as a switch: an argument that names a
// file gets its '/' written as '\' (and is quoted when it holds a space), and the player turns
// them back when it opens the file.
#ifndef ZELKPLAY_CORE_COMMANDLINE_H
#define ZELKPLAY_CORE_COMMANDLINE_H

#include <functional>
#include <string>
#include <vector>

namespace zelkplay {

// isName tells whether an argument that starts with '/' is a file name rather than switches
// (the host asks the file system). Arguments are joined with one space.
std::string JoinArguments(const std::vector<std::string>& args,
                          const std::function<bool(const std::string&)>& isName);

// The file-system name of a movie name from the option string: '\' back to '/'.
std::string PosixFileName(const std::string& name);

}  // namespace zelkplay

#endif
