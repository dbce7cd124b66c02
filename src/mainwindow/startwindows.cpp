/*
 * An application-wide event filter watches for windows being shown while the main window is
 * disabled, and enables those that descend from it.
 */
#include "mainwindow/startwindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class StartWindowsEnabler : public QObject
{
public:
    explicit StartWindowsEnabler(QWidget *mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !m_mainWindow || m_mainWindow->isEnabled())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // Qt sets WA_ForceDisabled on an explicit setEnabled(false), not on a widget disabled
        // through its parent.
        if (w == m_mainWindow || !w->isWindow() || w->isEnabled() || w->testAttribute(Qt::WA_ForceDisabled))
            return false;
        // Climbs all ancestors, so a dialog opened from another dialog counts too.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (p == m_mainWindow) {
                // A window may be enabled under a disabled parent (a child widget may not).
                w->setEnabled(true);
                break;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_mainWindow;
};

} // namespace

void keepStartWindowsUsable(QWidget *mainWindow)
{
    // The main window owns the filter, which goes with it.
    if (mainWindow)
        qApp->installEventFilter(new StartWindowsEnabler(mainWindow));
}
