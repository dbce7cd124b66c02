#pragma once

// Helpers of the operator dialog tests: answering modal boxes, reading the message collector and
// saving screenshots.
#include "mainwindow/mainwindow.h"
#include "mainwindow/multimessagebox.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dialogtest {

// Runs 'answer' on the next modal box that opens (polled every 10 ms, for at most 'timeoutMs'),
// so that a test can call a function that runs a box modally.
inline void answerNextModal(std::function<void(QWidget *)> answer, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto *elapsed = new int(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, answer, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        *elapsed += 10;
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            answer(modal);
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
        }
    });
    timer->start();
}

inline void pressKey(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w, key);
}

inline void clickButton(QWidget *box, QMessageBox::StandardButton which)
{
    if (auto *mb = qobject_cast<QMessageBox *>(box)) {
        if (QAbstractButton *b = mb->button(which))
            b->click();
    }
}

// While it lives, the Python check's message that the interpreter did not start the test script
// within the program's own time limit (which a busy machine may exceed) is answered with its
// Retry, the operator's way on, as it is shown; other boxes are left to the test. It marks the
// box "answered", which the tests' polling answerers pass over.
class PythonCheckTimeOutRetry : public QObject
{
public:
    PythonCheckTimeOutRetry() { qApp->installEventFilter(this); }
    ~PythonCheckTimeOutRetry() override { qApp->removeEventFilter(this); }
    int retries() const { return m_retries; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            QAbstractButton *retry = box ? box->button(QMessageBox::Retry) : nullptr;
            if (retry && !box->property("answered").toBool()
                && box->text().contains(QStringLiteral("did not start the test script within"))) {
                box->setProperty("answered", true);
                ++m_retries;
                QMetaObject::invokeMethod(retry, &QAbstractButton::click, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_retries = 0;
};

// The texts of the main window's message collector's rows, joined (empty while it has none).
inline QString collectedMessages(const MainWindow &w)
{
    MultiMessageBox *box = w.messageCollector();
    if (!box)
        return QString();
    QStringList texts;
    for (QLabel *label : box->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// Saves a picture of the widget as <build folder>/screenshots/<name>.png for a reviewer.
inline QString saveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(name + QStringLiteral(".png"));
    w->grab().save(path);
    return path;
}

} // namespace dialogtest
