#pragma once

// Helpers of the operator dialog tests: answering modal boxes and saving screenshots.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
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
