// The conventions every tool keeps: exit codes, the version line, the message form.
#pragma once
#include <string>

namespace zelktool {

inline constexpr int kExitFailure = 1;  // the work failed
inline constexpr int kExitUsage = 2;    // the command line is wrong

// Prints "TOOL VERSION (libzelk VERSION)" on standard output.
void PrintVersion(const char* tool);

// The system's reason for the last failed call (strerror of errno).
std::string SystemReason();

// The library's message about a file it could not open, with the system's reason added when the
// file cannot even be read: "Error opening file. (No such file or directory)".
std::string OpenFailure(const std::string& path, const std::string& libraryMessage);

// "tool: file: reason" on standard error; without the file part when file is empty.
void Report(const char* tool, const std::string& file, const std::string& reason);

}  // namespace zelktool
