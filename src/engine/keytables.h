#pragma once

#include <QList>
#include <QMap>

// Constant tables of the keyboard layer.

// Keys never taken as the key of a key sequence: Backspace, then Escape. Pressed in a key-sequence
// field they leave the sequence empty.
const QList<int> &keySequenceExcludedKeys();

// The modifier keys and the modifier flag each stands for, in ascending key-code order: Shift,
// Control, Alt and AltGr (the Alt flag too); Meta is not a modifier here. A modifier key is never
// a sequence's key nor a held key.
const QMap<int, int> &modifierKeyFlags();
