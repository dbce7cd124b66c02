/*
 * Builds a debug dialog with a seven-column table above two buttons, and ties its lifetime to its
 * closing. Texts are set in one function, which runs at the end of construction and again on each
 * language change. Both ways of leaving, a finished dialog and a closed window, meet in the close
 * event, where deletion is queued.
 */
#include "diagnostics/ui/timersdbgdialog.h"

#include "diagnostics/diagregistry.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TimersDbgDialog::TimersDbgDialog(QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TimersDbgDialog"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QStringLiteral("tableW"));
    m_table->horizontalHeader()->setVisible(true);
    m_table->verticalHeader()->setVisible(true);
    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("resetB"));
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveB"));
    layout->addWidget(m_table);
    layout->addWidget(m_reset);
    layout->addWidget(m_save);
    connect(m_reset, &QPushButton::clicked, this, &TimersDbgDialog::resetBCliscked_SLOT);
    // Needs the table and both buttons to exist already, as it writes to all three.
    retranslate();
}

void TimersDbgDialog::retranslate()
{
    setWindowTitle(tr("Dialog"));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("cnt"), tr("sum"), tr("min"), tr("avg"), tr("max"), tr("comm")});
    m_reset->setText(tr("Reset"));
    m_save->setText(tr("Save"));
}

void TimersDbgDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void TimersDbgDialog::resetBCliscked_SLOT()
{
    diagTimersReset(0);
}

void TimersDbgDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void TimersDbgDialog::closeEvent(QCloseEvent *event)
{
    // Deletion waits for the event loop, so the base handler below still works on a live object.
    deleteLater();
    QDialog::closeEvent(event);
}
