#pragma once

#include <QMap>

// Rows of the torch-height mode selectors and the mode numbers they stand for. Constant; looked
// up in both directions, 0 where no entry matches.
const QMap<int, int> &thcModeByComboBoxIndex();        // 0..4 to modes 0..4
const QMap<int, int> &thcTorchOnModeByComboBoxIndex(); // 0..2 to torch-on modes 0..2

// The mode of a selector row, and the row of a mode (0 where the map has none).
int thcModeOfRow(const QMap<int, int> &map, int row);
int thcRowOfMode(const QMap<int, int> &map, int mode);
