#pragma once

// The hold type lives with the lowest library, so that the bootloader client, which links only
// that one, has the same hold points as the machine side.
#include "protocol/holdpoint.h"
