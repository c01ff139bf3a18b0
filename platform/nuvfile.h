// Read-only files for the movie reader: open, positioned reads, and the access-pattern hint.
#pragma once
#include <cstdint>

// An operating-system file handle (a descriptor on POSIX); kNuvNoFile when absent.
using NuvFileHandle = intptr_t;
inline constexpr NuvFileHandle kNuvNoFile = -1;

// Opens an existing file for reading, telling the system that it will be read front to back.
NuvFileHandle NuvFileOpenRead(const char* path);
// Tells the system that the file will be read front to back; harmless where it cannot.
void NuvFileAdviseSequential(NuvFileHandle file);
// Bytes read from `position`, fewer than `size` only at the end of the file or on an error.
// A position beyond what the system can address reads nothing.
uint32_t NuvFileReadAt(NuvFileHandle file, uint64_t position, void* dest, uint32_t size);
// The handle's current position (where a caller left it), or 0 when it cannot be told.
uint64_t NuvFileTell(NuvFileHandle file);
void NuvFileClose(NuvFileHandle file);
