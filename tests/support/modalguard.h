#pragma once

// GUI test programs only (it needs the widgets). A modal box that a test opens and nobody answers
// holds the test inside the box's own event loop until the suite's time limit ends the whole
// program, with nothing said of where. While a guard lives, a modal dialog (a question box among
// them) still open boundMs after it was shown fails the running test with its title and text, and
// is rejected, so that the test goes on to its end. The shared main keeps one for the whole
// program with a bound far above any answer a test gives.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace testutil {

class UnansweredModalGuard : public QObject
{
public:
    static constexpr int kProgramBoundMs = 60000;

    explicit UnansweredModalGuard(int boundMs = kProgramBoundMs) : m_boundMs(boundMs)
    {
        qApp->installEventFilter(this);
    }
    ~UnansweredModalGuard() override { qApp->removeEventFilter(this); }
    UnansweredModalGuard(const UnansweredModalGuard &) = delete;
    UnansweredModalGuard &operator=(const UnansweredModalGuard &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isModal()) {
                // A box shown again gets a bound of its own: an earlier showing's time runs out
                // without effect.
                const quint64 showing = ++m_showings;
                m_latestShowing.insert(dialog, showing);
                const QPointer<QDialog> box(dialog);
                QTimer::singleShot(m_boundMs, this, [this, box, showing] {
                    if (!box || m_latestShowing.value(box.data()) != showing)
                        return;
                    m_latestShowing.remove(box.data());
                    if (!box->isVisible() || !box->isModal())
                        return;
                    QString what = box->windowTitle();
                    if (auto *message = qobject_cast<QMessageBox *>(box.data()))
                        what += QStringLiteral(": ") + message->text();
                    ADD_FAILURE() << "a modal box was left unanswered for " << m_boundMs << " ms and is closed: \""
                                  << qPrintable(what) << "\"";
                    box->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const int m_boundMs;
    quint64 m_showings = 0;
    QHash<const QObject *, quint64> m_latestShowing; // the dialog's last showing under this guard
};

} // namespace testutil
