#include "simulator/zerbinctrlmanager.h"

#include <QTimer>

ZerbinCtrlManager::ZerbinCtrlManager() : m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ZerbinCtrlManager::nextState_SLOT);
}

ZerbinCtrlManager::~ZerbinCtrlManager() = default;

void ZerbinCtrlManager::setEnable(bool on)
{
    if (on) {
        // A second enable while the sequence runs does not delay it.
        if (!m_timer->isActive())
            m_timer->start(StepMs);
        return;
    }
    m_timer->stop();
    m_state = zcsDisabled;
}

bool ZerbinCtrlManager::isSequenceRunning() const
{
    return m_timer->isActive();
}

int ZerbinCtrlManager::remainingStepMs() const
{
    return m_timer->remainingTime();
}

void ZerbinCtrlManager::nextState_SLOT()
{
    switch (m_state) {
    case zcsDisabled:
    case zcsFault:
        m_state = zcsPrepare;
        m_timer->start(StepMs);
        break;
    case zcsPrepare:
        m_state = zcsInit;
        m_timer->start(StepMs);
        break;
    case zcsInit:
        m_state = zcsRun;
        break;
    default:
        break;
    }
}

QString ZerbinCtrlManager::stateName(int state)
{
    switch (state) {
    case zcsInit:
        return QStringLiteral("Init");
    case zcsDisabled:
        return QStringLiteral("Disabled");
    case zcsPrepare:
        return QStringLiteral("Prepare");
    case zcsRun:
        return QStringLiteral("Run");
    case zcsFault:
        return QStringLiteral("Fault");
    default:
        return QStringLiteral("Unknown!");
    }
}
