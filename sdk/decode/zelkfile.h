// The library's default IO provider: reads a movie from a file with a read-ahead ring.
#pragma once
#include <cstdint>

#include "zelk/zelk.h"

// name is a path, or with ZELK_OPEN_FILE_HANDLE a pointer-sized integer holding the caller's
// file descriptor. 1 on success, 0 when the file cannot be opened.
int ZelkFileProviderOpen(IoProvider* io, const void* name, uint32_t openFlags);
