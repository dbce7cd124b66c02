/*
 * Prints both readings of a pin's cell, integer first, then float.
 */
#include "machine/iopinval.h"

QDebug operator<<(QDebug dbg, const IOPinVal &v)
{
    // Restores the caller's spacing and format settings on return.
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "IOPinVal(" << v.toInt() << "/" << v.toFloat() << ")";
    return dbg;
}
