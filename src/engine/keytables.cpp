/*
 * Each table is a function-local static, built on the first call and then shared by reference.
 * QMap sorts the modifier keys by key code, whatever order they are listed in.
 */
#include "engine/keytables.h"

#include <Qt>

const QList<int> &keySequenceExcludedKeys()
{
    static const QList<int> keys{Qt::Key_Backspace, Qt::Key_Escape};
    return keys;
}

const QMap<int, int> &modifierKeyFlags()
{
    static const QMap<int, int> flags{{Qt::Key_Shift, Qt::ShiftModifier},
                                      {Qt::Key_Control, Qt::ControlModifier},
                                      {Qt::Key_Alt, Qt::AltModifier},
                                      {Qt::Key_AltGr, Qt::AltModifier}};
    return flags;
}
