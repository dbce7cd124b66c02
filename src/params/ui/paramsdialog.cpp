/*
 * Fills a table from the engine's parameter store and keeps it current. The constructor feeds each
 * stored parameter through the same slot that later serves the store's change signal, so one
 * routine both creates rows and updates them. m_rowNumbers mirrors the table's rows index for
 * index, and lookups and insertions depend on the two staying in step.
 */
#include "params/ui/paramsdialog.h"

#include "engine/engine.h"
#include "params/params.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

ParamsDialog::ParamsDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ParamsDialog"));
    resize(554, 512);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    layout->addWidget(m_table);

    m_table->verticalHeader()->hide();
    m_table->setColumnCount(6);
    // The table and its columns must exist before this call; no rows do yet, so here it sets only
    // the title and the headers.
    retranslate();

    Params *params = m_engine ? m_engine->getParams() : nullptr;
    if (params) {
        QList<int> numbers = params->getParamNumbers();
        std::sort(numbers.begin(), numbers.end());
        for (int nr : qAsConst(numbers))
            paramChanged_SLOT(params->getParam(nr));
    }

    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    // Widens each fitted column by a tenth, fraction dropped: 75 pixels become 82.
    for (int c = 0; c < 6; ++c)
        m_table->setColumnWidth(c, static_cast<int>(m_table->columnWidth(c) * 1.1));

    if (params)
        connect(params, &Params::paramChanged_SIG, this, &ParamsDialog::paramChanged_SLOT);
}

void ParamsDialog::retranslate()
{
    setWindowTitle(tr("Parameters table"));
    m_table->setHorizontalHeaderLabels({tr("Nr"), tr("Value"), tr("Name"), tr("Value str"), tr("R/W"), tr("Saved")});
    for (int row = 0; row < m_rowNumbers.size(); ++row) {
        // The yes/no state is kept as a bool under UserRole, so the text can be rebuilt in the new
        // language without asking the store.
        if (QTableWidgetItem *saved = m_table->item(row, 5))
            saved->setText(savedText(saved->data(Qt::UserRole).toBool()));
    }
}

void ParamsDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

QString ParamsDialog::savedText(bool saved)
{
    return saved ? tr("Yes") : tr("No");
}

// The table owns its items and deletes them with itself.
ParamsDialog::~ParamsDialog() = default;

QTableWidgetItem *ParamsDialog::newItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

void ParamsDialog::paramChanged_SLOT(Param p)
{
    const int nr = p.getNr();
    const QString value = QString::number(p.getValue(), 'f', 6);
    // A known number has just its value and value text refreshed; the other columns are filled
    // when the row is created.
    if (m_rowNumbers.contains(nr)) {
        for (int row = 0; row < m_rowNumbers.size(); ++row) {
            if (m_rowNumbers.at(row) != nr)
                continue;
            m_table->item(row, 1)->setText(value);
            m_table->item(row, 3)->setText(p.getValueText());
        }
        return;
    }
    // Finds the place that keeps the numbers ascending: with rows 3, 7 and 9, number 8 stops at
    // index 2 and pushes 9 down.
    int row = 0;
    while (row < m_rowNumbers.size() && m_rowNumbers.at(row) <= nr)
        ++row;
    m_rowNumbers.insert(row, nr);
    m_table->insertRow(row);
    m_table->setItem(row, 0, newItem(QString::number(nr)));
    m_table->setItem(row, 1, newItem(value));
    m_table->setItem(row, 2, newItem(p.getName()));
    m_table->setItem(row, 3, newItem(p.getValueText()));
    m_table->setItem(row, 4, newItem(p.isReadOnly() ? QStringLiteral("R") : QStringLiteral("R/W")));
    QTableWidgetItem *saved = newItem(savedText(p.isSaved()));
    saved->setData(Qt::UserRole, p.isSaved());
    m_table->setItem(row, 5, saved);
}
