#pragma once

// GUI test programs only (it needs the widgets and the main window). The program's windows as the
// operator reaches them: every entry of the real main window's menus, and the windows a step
// opens, each handed to a check and then closed. The fit tests and the language tests walk the
// program's windows with it; none of the windows comes from a list filled in a test.
#include "mainwindow/mainwindow.h"
#include "screen/screenmanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace programwindows {

// Answers the main window's own questions the way a walk through its windows needs: passwords
// granted, the file and interpreter choosers cancelled, the screen manager's boxes out of the way.
inline void answerQuietly(MainWindow &main)
{
    main.passwordCheck = [](PasswordType) {
        return true;
    };
    main.programFileChooser = [](const QString &, const QString &, const QString &, QString *) {
        return QString();
    };
    main.pythonPathChooser = [] {
        return QString();
    };
    main.screenManager()->warn = [](const QString &, const QString &) {
    };
    main.screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
}

// A window the check is handed, and what opened it.
using Check = std::function<void(QWidget *window, const QString &what)>;

// Answers every message box with its No, Cancel, Close, Abort or Ok button, and cancels every
// other modal dialog (a file chooser, a password), after handing it to the check.
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(Check check) : m_check(std::move(check))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible())
                    modal = box;
            }
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (!dialog || !dialog->isVisible() || dialog->property("programWindowsChecked").toBool())
                return;
            dialog->setProperty("programWindowsChecked", true);
            if (m_check)
                m_check(dialog, QStringLiteral("modal ") + QString::fromLatin1(dialog->metaObject()->className())
                                        + QLatin1Char(' ') + dialog->windowTitle());
            if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                for (QMessageBox::StandardButton b :
                     {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Close, QMessageBox::Abort, QMessageBox::Ok}) {
                    if (QAbstractButton *button = box->button(b)) {
                        button->click();
                        return;
                    }
                }
            }
            dialog->reject();
        });
        m_timer.start();
    }

private:
    Check m_check;
    QTimer m_timer;
};

// The visible windows and dialogs of the program but `except` (message boxes left out).
inline QList<QWidget *> openWindows(const QWidget *except)
{
    QList<QWidget *> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w != except && w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
            && !qobject_cast<QMessageBox *>(w))
            open << w;
    }
    return open;
}

// Runs the step, hands every window it opened to the check and closes it.
inline void checkWhatOpens(MainWindow &main, const QString &what, const std::function<void()> &step, const Check &check)
{
    const QList<QWidget *> before = openWindows(&main);
    step();
    QTest::qWait(100);
    for (QWidget *w : openWindows(&main)) {
        if (before.contains(w))
            continue;
        QPointer<QWidget> guarded(w);
        check(w, what + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className()));
        if (guarded)
            guarded->close();
        if (guarded && guarded->isVisible())
            guarded->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void collectEntries(QMenu *menu, QList<QAction *> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectEntries(a->menu(), out);
        else
            out << a;
    }
}

// The entries of the main window's menus that open a window, as the operator finds them: not the
// Language menu, nor the entries that end the program or open no window of their own.
inline QList<QAction *> windowEntries(MainWindow &main)
{
    const QStringList notAWindow = {QStringLiteral("actionQuit"), QStringLiteral("actionClose_G_code"),
                                    QStringLiteral("actionStopAllScripts"), QStringLiteral("actionCloseEdit_GUI")};
    QList<QAction *> entries;
    for (QMenu *menu : main.menus()) {
        if (menu->objectName() == QLatin1String("menuLanguage"))
            continue;
        collectEntries(menu, entries);
    }
    QList<QAction *> windows;
    for (QAction *entry : qAsConst(entries)) {
        if (!notAWindow.contains(entry->objectName()))
            windows << entry;
    }
    return windows;
}

inline QString entryName(const QAction *entry)
{
    return entry->objectName().isEmpty() ? entry->text() : entry->objectName();
}

} // namespace programwindows
