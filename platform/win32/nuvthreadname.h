// Thread names that debuggers show.
#pragma once

// Names the calling thread: through SetThreadDescription where the system has it, and, when a
// debugger is attached, through the debuggers' thread-naming exception as well.
void NuvNameThisThread(const char* name);
