/*
 * Turns device data into plain values for other code: result names, a snapshot of an IO signal and
 * cleaned controller text, plus the registration that queued signals need. The functions are
 * independent of each other.
 */
#include "machine/devicetypes.h"

#include "machine/iosignal.h"

#include <QMetaType>

QString connectionResultName(int result)
{
    switch (result) {
    case crOk:
        return QStringLiteral("crOk");
    case crErrVersionMismatch:
        return QStringLiteral("crErrVersionMismatch");
    case crErrDevAddress:
        return QStringLiteral("crErrDevAddress");
    case crErrAlreadyConnected:
        return QStringLiteral("crErrAlreadyConnected");
    case crErrNotConnected:
        return QStringLiteral("crErrNotConnected");
    default:
        return QStringLiteral("unknown");
    }
}

IOSignalInfo::IOSignalInfo(const IOSignal *signal)
{
    // A null pointer leaves the defaults in place, so isNull() stays true.
    if (!signal)
        return;
    m_null = false;
    m_name = signal->getConfigName();
    m_descriptor = signal->getDescriptor();
    m_pin = signal->getPin();
    m_inverted = signal->isInverted();
    m_portType = signal->getPortType();
    m_portDirection = signal->getPortDirection();
    m_ownModuleOnly = signal->isOwnModuleOnly();
}

QString controllerPlainText(const QString &text, int maxLength)
{
    QString out;
    const int nul = text.indexOf(QChar(0));
    // QString::left() returns the whole string for a negative length, hence the clamp to 0. The
    // cut precedes the filter, so dropped characters count towards the limit: "a\nbc" with
    // maxLength 3 becomes "ab".
    const QString cut = (nul >= 0 ? text.left(nul) : text).left(qMax(maxLength, 0));
    out.reserve(cut.size());
    for (const QChar c : cut) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            out.append(QLatin1Char('_'));
        else if (c.isPrint())
            out.append(c);
    }
    return out;
}

void registerDeviceMetaTypes()
{
    // A local static is initialised once even when threads race, so later calls skip the
    // registration.
    static const bool done = [] {
        qRegisterMetaType<ConnectionResult>("ConnectionResult");
        qRegisterMetaType<IOSignalInfo>("IOSignalInfo");
        qRegisterMetaType<UdpErrCounters>("UdpErrCounters");
        return true;
    }();
    Q_UNUSED(done)
}
