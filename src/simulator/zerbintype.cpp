/*
 * Converts controller types to and from their settings text, gives their motion kit counts and
 * registers the type with Qt.
 */
#include "simulator/zerbintype.h"

int zerbinMotionKitsCount(int type)
{
    switch (type) {
    case zrbIPK:
    case zrbIPR:
        return 6;
    case zrbIPW:
        return 4;
    default:
        return 0;
    }
}

QString zerbinTypeText(int type)
{
    switch (type) {
    case zrbIPK:
        return QStringLiteral("IPK");
    case zrbIPR:
        return QStringLiteral("IPR");
    case zrbIPW:
        return QStringLiteral("IPW");
    default:
        return QString();
    }
}

ZerbinType zerbinTypeFromText(const QString &text)
{
    // The comparison is case-sensitive: "ipr" ends up as IPK.
    if (text == QLatin1String("IPR"))
        return zrbIPR;
    if (text == QLatin1String("IPW"))
        return zrbIPW;
    return zrbIPK;
}

void registerSimulatorMetaTypes()
{
    // The static initialiser runs once, even when several threads call.
    static const bool done = [] {
        qRegisterMetaType<ZerbinType>("ZerbinType");
        return true;
    }();
    Q_UNUSED(done)
}
