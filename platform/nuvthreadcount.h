// How many created threads have not been released yet.
#pragma once
#include <cstdint>

uint32_t NuvLiveThreadCount();
