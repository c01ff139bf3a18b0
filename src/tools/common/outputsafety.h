// Writing outputs without harming what is there: a device, a pipe or standard output is written
// straight through, a symbolic link writes the file it names, an output that is one of the
// inputs is refused, and temporary files go away when the run is interrupted.
#pragma once
#include <string>
#include <vector>

namespace zelktool {

struct OutputTarget {
  enum Kind {
    kStdout,   // "-"
    kDirect,   // an existing file that is not a regular file (a device, a pipe): written in place
    kRegular,  // a regular file or a new name: may be written under a temporary name and renamed
  } kind;
  std::string path;  // with symbolic links followed
};
OutputTarget ResolveOutput(const std::string& path);

// Removes a half-written output, but only a regular file: never a device, a pipe or a link's
// target that is not one. True when it removed the file.
bool RemoveIfRegular(const std::string& path);

// The first input that is the same file as the output (links followed), or an empty string.
std::string SameFileAs(const std::string& output, const std::vector<std::string>& inputs);

// Temporary files removed on SIGINT, SIGTERM and SIGHUP (before the signal ends the process as
// it would have) and by Forget's callers otherwise. At most 16 at a time.
void RemoveOnSignal(const std::string& path);
void ForgetOnSignal(const std::string& path);

}  // namespace zelktool
