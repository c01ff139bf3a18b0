// The platform layer's switches in the process environment.
#pragma once

// True when the variable is present and its value begins with '1'. Read from the process's own
// environment block, so values set after start-up (SetEnvironmentVariable, _putenv) count too.
bool NuvEnvironmentSwitch(const char* name);
