#include "mainwindow/operatormessages.h"

#include "mainwindow/dialogslog.h"
#include "mainwindow/multimessagebox.h"

#include "base/ui/windowfit.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

OperatorMessages::OperatorMessages(QWidget *window, QObject *parent) : QObject(parent), m_window(window) { }

OperatorMessages::~OperatorMessages()
{
    delete m_collector.data();
}

MultiMessageBox *OperatorMessages::messageCollector() const
{
    return m_collector;
}

void OperatorMessages::setConfigWindow(QWidget *configWindow)
{
    m_configWindow = configWindow;
}

void OperatorMessages::configWindowClosed_SLOT()
{
    m_configWindow = nullptr;
}

MultiMessageBox *OperatorMessages::ensureMessageCollector()
{
    if (m_collector)
        return m_collector;
    MultiMessageBox *collector = makeCollector();
    collector->adjustSize();
    showCollector(collector);
    return collector;
}

QRect OperatorMessages::collectorPlace() const
{
    // The main window's place, also while it is hidden (a profile being chosen): it comes back
    // there. Before it was ever shown it has none; then the window the operator has in front.
    QWidget *owner = m_window;
    if (owner && !owner->isVisible() && !owner->testAttribute(Qt::WA_WState_Created))
        owner = nullptr;
    if (!owner) {
        QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible())
            owner = active;
    }
    if (!owner) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
    QRect area = owner->geometry();
    // Below the menus: a message over them would hide the File and Configuration menus.
    if (auto *main = qobject_cast<QMainWindow *>(owner)) {
        if (QWidget *menus = main->menuWidget())
            area.setTop(area.top() + menus->height());
    }
    return area;
}

void OperatorMessages::showCollector(MultiMessageBox *collector)
{
    // At the top of the window it belongs to, across its middle: a question or a selection the
    // operator must answer opens over that window's centre, and the messages stay clear of it.
    windowfit::placeOver(collector, collectorPlace(), Qt::AlignTop | Qt::AlignHCenter);
    collector->show();
}

MultiMessageBox *OperatorMessages::makeCollector()
{
    auto *collector = new MultiMessageBox(nullptr);
    collector->setModal(false);
    connect(collector, &QDialog::finished, this, [this, collector] {
        collector->deleteLater();
        if (m_collector == collector)
            m_collector = nullptr;
    });
    m_collector = collector;
    return collector;
}

void OperatorMessages::add(Kind kind, const QString &title, const QString &text, bool overSettings)
{
    if (m_configWindow && !overSettings) {
        // Kept in the log so that nothing the machine side reported is lost without trace.
        qCInfo(lcDialogs).noquote() << "message not shown while the settings window is open:" << title << "-" << text;
        return;
    }
    if (m_closing) {
        qCInfo(lcDialogs).noquote() << "message not shown after the program's close:" << title << "-" << text;
        return;
    }
    MultiMessageBox *collector = m_collector ? m_collector.data() : makeCollector();
    if (kind == Kind::Warning)
        collector->warning(title, text);
    else
        collector->information(title, text);
    // A new collector is shown once its first message has given it its size: shown small and
    // grown at once, it may stay at its first size (a window manager frames and places it from
    // the size it was mapped with, and a resize sent before it manages the window can be lost).
    if (!collector->isVisible())
        showCollector(collector);
}

void OperatorMessages::infoMB(QString title, QString text)
{
    add(Kind::Info, title, text);
}

void OperatorMessages::warningMB(QString title, QString text)
{
    add(Kind::Warning, title, text);
}

void OperatorMessages::errorMB(QString title, QString text)
{
    add(Kind::Error, title, text);
}

void OperatorMessages::warningOverSettings(QString title, QString text)
{
    add(Kind::Warning, title, text, true);
}

QWidget *OperatorMessages::frontWindow() const
{
    if (!m_window)
        return nullptr;
    // A window of the main window's family: the main window, or a window whose parent chain
    // reaches it (QWidget::isAncestorOf stops at window borders).
    // Never a window that deletes itself when it closes: the load and the planner test windows
    // close at their operation's end, which may come while the box waits in its own event loop,
    // and a box made for one would go with it.
    auto ofTheFamily = [this](QWidget *w) {
        if (!w || !w->isVisible() || qobject_cast<QMessageBox *>(w) || w->windowType() == Qt::Popup
            || w->windowType() == Qt::ToolTip || w->testAttribute(Qt::WA_DeleteOnClose))
            return false;
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (p == m_window)
                return true;
        }
        return false;
    };
    // An open stay-on-top window (the settings window): the window manager keeps it above the
    // main window and every other window of the family.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w != m_window && ofTheFamily(w) && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    }
    QWidget *active = QApplication::activeWindow();
    return ofTheFamily(active) ? active : m_window.data();
}

namespace {

// Runs a box made for a window of the main window's family. The box is the window's child: made
// on the heap, not on the stack, so that a window that goes while the box waits (deleted inside
// the box's own event loop) takes a box it may delete; the box then answers as rejected.
int execOwnedBox(QMessageBox *box)
{
    QPointer<QMessageBox> guard(box);
    const int answer = box->exec();
    if (!guard) {
        qCWarning(lcDialogs).noquote() << "a question went with its window before it was answered:" << answer;
        return QMessageBox::NoButton;
    }
    delete box;
    return answer;
}

} // namespace

bool OperatorMessages::questionMB(QString title, QString text, bool defaultYes)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, frontWindow());
    box->setTextFormat(Qt::PlainText);
    // Window flags first: changing them afterwards would hand the default to the first button.
    box->setWindowFlags((box->windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::Dialog
                        | Qt::WindowStaysOnTopHint);
    box->setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return execOwnedBox(box) == QMessageBox::Yes;
}

void OperatorMessages::noticeMB(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, frontWindow());
    box->setTextFormat(Qt::PlainText);
    box->setWindowFlags((box->windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::Dialog
                        | Qt::WindowStaysOnTopHint);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    execOwnedBox(box);
}

bool OperatorMessages::retryMB(QString title, QString text)
{
    // Shown while the main window may still be disabled (the start sequence), so it is a window of
    // its own rather than the disabled window's child.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Retry | QMessageBox::Close);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlags((box.windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Close);
    return box.exec() == QMessageBox::Retry;
}

QMessageBox::StandardButton OperatorMessages::connectionErrorMsgBox(QString txt)
{
    auto *box = new QMessageBox(QMessageBox::Critical, QCoreApplication::translate("MainWindow", "Error!"), txt,
                                QMessageBox::Retry | QMessageBox::Abort, frontWindow());
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setDefaultButton(QMessageBox::Retry);
    box->setEscapeButton(QMessageBox::Abort);
    return execOwnedBox(box) == QMessageBox::Retry ? QMessageBox::Retry : QMessageBox::Abort;
}

void OperatorMessages::info_SLOT(QString info)
{
    infoMB(QCoreApplication::translate("MainWindow", "Info"), info);
}

void OperatorMessages::warning_SLOT(QString info)
{
    warningMB(QCoreApplication::translate("MainWindow", "Warning"), info);
}
