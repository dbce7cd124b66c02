#include "diagnostics/ui/timersdbgdialog.h"

#include "diagnostics/diagregistry.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TimersDbgDialog::TimersDbgDialog(QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TimersDbgDialog"));
    resize(400, 300);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QStringLiteral("tableW"));
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("cnt"), tr("sum"), tr("min"), tr("avg"), tr("max"), tr("comm")});
    m_table->horizontalHeader()->setVisible(true);
    m_table->verticalHeader()->setVisible(true);
    m_reset = new QPushButton(tr("Reset"), this);
    m_reset->setObjectName(QStringLiteral("resetB"));
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("saveB"));
    layout->addWidget(m_table);
    layout->addWidget(m_reset);
    layout->addWidget(m_save);
    connect(m_reset, &QPushButton::clicked, this, &TimersDbgDialog::resetBCliscked_SLOT);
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
    deleteLater();
    QDialog::closeEvent(event);
}
