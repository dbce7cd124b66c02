/*
 * Converts selector rows to mode numbers and back through identity tables, each built on the first
 * call and then shared by reference.
 */
#include "thc/thcmodetables.h"

const QMap<int, int> &thcModeByComboBoxIndex()
{
    static const QMap<int, int> map{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    return map;
}

const QMap<int, int> &thcTorchOnModeByComboBoxIndex()
{
    static const QMap<int, int> map{{0, 0}, {1, 1}, {2, 2}};
    return map;
}

int thcModeOfRow(const QMap<int, int> &map, int row)
{
    return map.value(row, 0);
}

int thcRowOfMode(const QMap<int, int> &map, int mode)
{
    return map.key(mode, 0);
}
