#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

// The controller model the simulator imitates; stored in the user settings as "IPK", "IPR" or
// "IPW".
enum ZerbinType : int32_t {
    zrbIPK = 0,
    zrbIPR = 1,
    zrbIPW = 2,
};

// Motion kits of the model's controller module: 6 for IP-K and IP-R, 4 for IP-W, 0 otherwise.
int zerbinMotionKitsCount(int type);
// "IPK", "IPR", "IPW"; an empty text for any other value.
QString zerbinTypeText(int type);
// "IPR" gives IP-R, "IPW" IP-W, any other text IP-K.
ZerbinType zerbinTypeFromText(const QString &text);

// Registers the simulator's value types that cross threads in queued signals (idempotent).
void registerSimulatorMetaTypes();

Q_DECLARE_METATYPE(ZerbinType)
