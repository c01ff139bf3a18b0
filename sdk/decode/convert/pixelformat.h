// The destination pixel formats and conversion flag bits live in the public header.
#pragma once
#include "zelk/zelk.h"
