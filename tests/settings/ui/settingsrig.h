#pragma once

// The settings pages' tests: the whole engine on its built-in simulator (engine/enginerig.h), a
// way to put the engine into a state without running anything, typing into named fields and
// reading the profile's config.xml back.

#include "config/datapaths.h"
#include "engine/enginerig.h"
#include "support/holdgate.h"
#include "trajectory/trajectorymanager.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <memory>

namespace settingstest {

class Rig
{
public:
    Engine *engine() const { return rig.engine.get(); }
    DeviceDelegat *facade() const { return rig.facade(); }

    // A jog step or a homing set this way has nothing to run, and the trajectory manager's next
    // tick would end it with Idle: while the engine is in one of them, the manager's ticks are
    // held (from a tick that began before the state, so none runs it), until the next state.
    // Without deliverNotice it returns as soon as the engine's getter says s, before the GUI
    // thread has had the state notice, which waits in its queue until events are next processed.
    bool setState(EngineState s, bool deliverNotice = true)
    {
        Engine *e = engine();
        const bool runByTicks = s == JOG || s == Homing;
        if (runByTicks && !m_ticksHeld) {
            TrajectoryManager *manager = e->getTrajectoryManager();
            if (!manager)
                return false;
            m_ticksHeld = std::make_unique<testutil::HoldGate>(manager->tickHoldPoint());
            if (!m_ticksHeld->waitHeld(30000))
                return false;
        }
        QMetaObject::invokeMethod(
                e, [e, s] { e->setState_SLOT(s); }, Qt::BlockingQueuedConnection);
        if (!runByTicks && m_ticksHeld) {
            m_ticksHeld->release();
            m_ticksHeld.reset();
        }
        if (!deliverNotice)
            return e->getState() == s;
        const bool reached = rig.waitState(s, 5000);
        QCoreApplication::processEvents();
        return reached;
    }

    // Lets the device thread finish every request sent so far and delivers what it announced, so a
    // page can be closed without the device thread still emitting to its widgets.
    void settleDevice()
    {
        QMetaObject::invokeMethod(
                rig.engine->getDevice(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }

    // The same for the engine's thread: what its slots announced so far has reached the GUI.
    void settleEngine()
    {
        QMetaObject::invokeMethod(
                engine(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }

    enginetest::EngineRig rig;

private:
    // After the rig's members above: released before the engine goes.
    std::unique_ptr<testutil::HoldGate> m_ticksHeld;
};

// Replaces the field's text as the operator would (select all, type) and finishes with Return.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

template<typename W>
W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline QString configXml()
{
    QFile f(profileConfigPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text of <key> in config.xml, within the section <section> when one is given.
inline QString configValue(const QString &key, const QString &section = QString())
{
    QString xml = configXml();
    if (!section.isEmpty()) {
        const int from = xml.indexOf(QLatin1Char('<') + section + QLatin1Char('>'));
        const int to = xml.indexOf(QStringLiteral("</") + section + QLatin1Char('>'));
        if (from < 0 || to < from)
            return QString();
        xml = xml.mid(from, to - from);
    }
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(key));
    const QRegularExpressionMatch m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace settingstest
