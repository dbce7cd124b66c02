/*
 * Builds the dialog's widgets by hand, lays them out in a three-row grid and turns button clicks
 * into signals. A click on a find or replace button reads the current fields and options at that
 * moment and emits them, so no search state is stored between clicks. Visible texts are set in one
 * place, retranslate(), which runs once during construction and again on a language change.
 */
#include "editors/searchdialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

SearchDialog::SearchDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchDialog"));
    resize(517, 135);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    // Takes any widget, so the same helper serves line edits, buttons and radios alike.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // The widgets are created without a parent. Adding them to the grid, which is installed on the
    // dialog, reparents them, and from then on the dialog deletes them.
    auto *findLbl = m_findLabel = new QLabel;
    findLbl->setObjectName(QStringLiteral("findLbl"));
    findLineEdit = new QLineEdit;
    named(findLineEdit, "findLineEdit");
    findNextBtn = new QPushButton;
    named(findNextBtn, "findNextBtn");
    findAllBtn = new QPushButton;
    named(findAllBtn, "findAllBtn");
    auto *replaceLbl = m_replaceLabel = new QLabel;
    replaceLbl->setObjectName(QStringLiteral("replaceLbl"));
    replaceLineEdit = new QLineEdit;
    named(replaceLineEdit, "replaceLineEdit");
    replaceNextBtn = new QPushButton;
    named(replaceNextBtn, "replaceNextBtn");
    replaceAllBtn = new QPushButton;
    named(replaceAllBtn, "replaceAllBtn");
    caseSensitiveCB = new QCheckBox;
    named(caseSensitiveCB, "caseSensitiveCB");
    auto *group = m_direction = new QGroupBox;
    group->setObjectName(QStringLiteral("groupBox"));
    auto *directions = new QHBoxLayout(group);
    directions->setObjectName(QStringLiteral("horizontalLayout"));
    forwardRadio = new QRadioButton;
    named(forwardRadio, "forwardRadio");
    backwardRadio = new QRadioButton;
    named(backwardRadio, "backwardRadio");
    // Both radios end up in the same group box, which makes them exclusive. One is checked from
    // the start, so reading backwardRadio alone tells the direction.
    forwardRadio->setChecked(true);
    directions->addWidget(forwardRadio);
    directions->addWidget(backwardRadio);
    cancelBtn = new QPushButton;
    named(cancelBtn, "cancelBtn");

    // Must follow the creation of the widgets, because it dereferences all those that carry a
    // text.
    retranslate();

    grid->addWidget(findLbl, 0, 0);
    grid->addWidget(findLineEdit, 0, 1);
    grid->addWidget(findNextBtn, 0, 2);
    grid->addWidget(findAllBtn, 0, 3);
    grid->addWidget(replaceLbl, 1, 0);
    grid->addWidget(replaceLineEdit, 1, 1);
    grid->addWidget(replaceNextBtn, 1, 2);
    grid->addWidget(replaceAllBtn, 1, 3);
    grid->addWidget(caseSensitiveCB, 2, 0);
    grid->addWidget(group, 2, 1);
    grid->addWidget(cancelBtn, 2, 2, 1, 2);

    // The order is set after the grid has put the widgets into one window, as setTabOrder()
    // requires. Tab goes through both text fields first, then the buttons, instead of along the
    // grid rows.
    setTabOrder(findLineEdit, replaceLineEdit);
    setTabOrder(replaceLineEdit, findNextBtn);
    setTabOrder(findNextBtn, findAllBtn);
    setTabOrder(findAllBtn, replaceNextBtn);
    setTabOrder(replaceNextBtn, replaceAllBtn);
    setTabOrder(replaceAllBtn, caseSensitiveCB);
    setTabOrder(caseSensitiveCB, forwardRadio);
    setTabOrder(forwardRadio, backwardRadio);
    setTabOrder(backwardRadio, cancelBtn);

    // Nothing is checked here: an empty find text is emitted like any other. Find Next with
    // Backward chosen and the case box clear sends upward = true, findAll = false, caseSensitive =
    // false.
    const auto find = [this](bool all) {
        Q_EMIT find_SIG(findLineEdit->text(), backwardRadio->isChecked(), all, caseSensitiveCB->isChecked());
    };
    const auto replace = [this](bool all) {
        Q_EMIT replace_SIG(findLineEdit->text(), replaceLineEdit->text(), backwardRadio->isChecked(), all,
                           caseSensitiveCB->isChecked());
    };
    connect(findNextBtn, &QPushButton::clicked, this, [find] { find(false); });
    connect(findAllBtn, &QPushButton::clicked, this, [find] { find(true); });
    connect(replaceNextBtn, &QPushButton::clicked, this, [replace] { replace(false); });
    connect(replaceAllBtn, &QPushButton::clicked, this, [replace] { replace(true); });
    // reject() hides the dialog, so the entered texts are still there if the same object is shown
    // again.
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchDialog::retranslate()
{
    setWindowTitle(tr("Search"));
    m_findLabel->setText(tr("Find:"));
    findNextBtn->setText(tr("Find Next"));
    findAllBtn->setText(tr("Find All"));
    m_replaceLabel->setText(tr("Replace with:"));
    replaceNextBtn->setText(tr("Replace Next"));
    replaceAllBtn->setText(tr("Replace All"));
    caseSensitiveCB->setText(tr("Case Sensitive"));
    m_direction->setTitle(tr("Direction"));
    forwardRadio->setText(tr("Forward"));
    backwardRadio->setText(tr("Backward"));
    cancelBtn->setText(tr("Cancel"));
}

// Qt sends LanguageChange when a translator is installed or removed. The base class still gets the
// event afterwards.
void SearchDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}
