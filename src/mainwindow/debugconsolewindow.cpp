/*
 * Shows the engine's console texts in a read-only dialog that disposes of itself when closed.
 * Texts arrive through showInConsoleTextField_SIG and are inserted by showInConsole_SLOT, which
 * then scrolls to the end. Every way of ending the dialog leads to closeEvent(), which schedules
 * the deletion, so it has to be created with new.
 */
#include "mainwindow/debugconsolewindow.h"

#include "engine/engine.h"
#include "mainwindow/mainwindowlog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

DebugConsoleWindow::DebugConsoleWindow(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("DebugConsoleWindow"));
    resize(469, 349);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_console = new QTextEdit(this);
    m_console->setObjectName(QStringLiteral("edConsole"));
    m_console->setReadOnly(true);
    m_console->setAcceptRichText(false);
    column->addWidget(m_console);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("btnClear"));
    row->addWidget(m_clear);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->setStretch(0, 1);
    row->setStretch(1, 1);
    row->setStretch(2, 1);
    column->addLayout(row);
    // Needs m_clear to exist, so it runs after the widgets are built.
    retranslate();

    // These connections are matched by text at run time: renaming a slot or changing its
    // parameters still compiles, but leaves it unconnected with just a warning.
    if (m_engine)
        connect(m_engine, SIGNAL(showInConsoleTextField_SIG(QString)), this, SLOT(showInConsole_SLOT(QString)));
    connect(m_clear, SIGNAL(clicked(bool)), this, SLOT(btnClearConsoleClicked_SLOT()));
}

DebugConsoleWindow::~DebugConsoleWindow()
{
    qCDebug(lcMainWindow) << Q_FUNC_INFO << "DebugConsoleWindow destroyed";
}

void DebugConsoleWindow::retranslate()
{
    setWindowTitle(tr("Debug Console"));
    m_clear->setText(tr("clear"));
}

void DebugConsoleWindow::changeEvent(QEvent *event)
{
    // A language switch at run time sets the title and the button text again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void DebugConsoleWindow::showInConsole_SLOT(QString text)
{
    // As received: no line break, time or prefix of its own; the end of the text stays in view.
    m_console->insertPlainText(text);
    QScrollBar *bar = m_console->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void DebugConsoleWindow::btnClearConsoleClicked_SLOT()
{
    m_console->clear();
}

void DebugConsoleWindow::done(int result)
{
    // QDialog::done() hides the dialog without a close event, for instance after Escape; close()
    // adds it, so closeEvent() runs in this case too.
    QDialog::done(result);
    close();
}

void DebugConsoleWindow::closeEvent(QCloseEvent *event)
{
    // The deletion waits for the event loop, so the object is still valid for the base class call
    // below.
    deleteLater();
    QDialog::closeEvent(event);
}
