#pragma once

// The edit history moved down to the screen area, where the layouts record their edits.
#include "screen/guioperationshistory.h"
