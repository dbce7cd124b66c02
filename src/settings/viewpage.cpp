/*
 * Edits four display settings that the engine holds: the velocity graph's maximum, the two ends of
 * the coloured Z range and the forced dark mode. A typed text is parsed and sent to the engine as
 * a signal; the engine's change signals bring the three numbers back through the slots, which
 * format them. The constructor connects everything first and then loads the current values.
 */
#include "settings/viewpage.h"

#include "engine/engine.h"
#include "settings/settingsnumber.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

ViewConfigWidget::ViewConfigWidget(QWidget *parent, Engine *engine) : EnableWhenEstopWidget(parent, engine)
{
    // Taken from the base class because the engine argument may be null; the lambdas below keep
    // this pointer.
    Engine *e = this->engine();
    setObjectName(QStringLiteral("ViewConfigWidget"));
    resize(588, 383);
    setWindowTitle(tr("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFormAlignment(Qt::AlignCenter);
    outer->addLayout(form);
    const auto row = [this, form](const char *labelName, const QString &label, const char *editName) {
        auto *l = new QLabel(label, this);
        l->setObjectName(QLatin1String(labelName));
        auto *ed = new QLineEdit(this);
        ed->setObjectName(QLatin1String(editName));
        form->addRow(l, ed);
        return ed;
    };
    m_graphMax = row("lbGraphMaxVel", tr("Velocity Graph max Velocity %"), "edGraphMaxVel");
    m_zMin = row("lbZMinColor", tr("Coloured Z min Pos"), "edZMinColor");
    m_zMax = row("lbZMaxColor", tr("Coloured Z max Pos"), "edZMaxColor");
    m_dark = new QCheckBox(tr("Force Dark Mode"), this);
    m_dark->setObjectName(QStringLiteral("cbForceDarkMode"));
    form->addRow(QString(), m_dark);

    connect(e, &Engine::maxGraphVelocityChanged_SIG, this, &ViewConfigWidget::maxGraphVelocityChanged_SLOT);
    connect(e, &Engine::zPointColorMinChanged_SIG, this, &ViewConfigWidget::zPointColorMinChanged_SLOT);
    connect(e, &Engine::zPointColorMaxChanged_SIG, this, &ViewConfigWidget::zPointColorMaxChanged_SLOT);
    // The first callable returns false for text that is no number, and then nothing is sent; the
    // second shows the value the engine holds.
    bindOperatorEdit(
            m_graphMax,
            [this, e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (!v)
                    return false;
                // Keeps the percentage within 1 to 100. An entry of 150 is sent as 100, and the
                // slot is called with 100 so that the field is given the limited value too; an
                // entry of 55 needs no such correction.
                const double limited = std::clamp(*v, 1.0, 100.0);
                if (limited != *v)
                    maxGraphVelocityChanged_SLOT(limited);
                Q_EMIT e->setMaxGraphVelocity_SIG(limited);
                return true;
            },
            [this, e] { showFieldText(m_graphMax, QString::number(e->getMaxGraphVelocity(), 'g', 6)); });
    bindOperatorEdit(
            m_zMin,
            [e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (v)
                    Q_EMIT e->setZPointColorMin_SIG(*v);
                // Tests whether a number was parsed, not its value, so an entry of 0 counts as
                // accepted.
                return bool(v);
            },
            [this, e] { showFieldText(m_zMin, QString::number(e->getZPointColorMin(), 'g', 6)); });
    bindOperatorEdit(
            m_zMax,
            [e](const QString &t) {
                const auto v = parseSettingsNumber(t);
                if (v)
                    Q_EMIT e->setZPointColorMax_SIG(*v);
                return bool(v);
            },
            [this, e] { showFieldText(m_zMax, QString::number(e->getZPointColorMax(), 'g', 6)); });
    // clicked() comes from the operator's action and not from setChecked(), so loading the state
    // below sends nothing to the engine.
    connect(m_dark, &QCheckBox::clicked, this, [this, e] { Q_EMIT e->setForceDarkMode_SIG(m_dark->isChecked()); });

    // The signals report changes only, so the present values are put in by calling the slots
    // directly.
    maxGraphVelocityChanged_SLOT(e->getMaxGraphVelocity());
    zPointColorMinChanged_SLOT(e->getZPointColorMin());
    zPointColorMaxChanged_SLOT(e->getZPointColorMax());
    // The earlier blocking state is saved and put back, not simply cleared, so a block set
    // elsewhere would survive.
    const bool was = m_dark->blockSignals(true);
    m_dark->setChecked(e->getForceDarkMode());
    m_dark->blockSignals(was);
}

void ViewConfigWidget::maxGraphVelocityChanged_SLOT(double value)
{
    showFieldText(m_graphMax, QString::number(value, 'f', 1));
}

// Rounds the display only: 1.23456 appears as "1.235", while the engine keeps its own value.
void ViewConfigWidget::zPointColorMinChanged_SLOT(double value)
{
    showFieldText(m_zMin, QString::number(value, 'f', 3));
}

void ViewConfigWidget::zPointColorMaxChanged_SLOT(double value)
{
    showFieldText(m_zMax, QString::number(value, 'f', 3));
}
