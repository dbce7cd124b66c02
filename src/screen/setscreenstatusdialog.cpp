/*
 * Turns the signals of a ScreenManager into a list of six steps that are ticked off in turn. The
 * constructor creates the boxes, connects the signals to the slots and makes the first step bold;
 * after that each step's finishing slot calls finish, which ticks its box and moves the bold on.
 * The texts are rebuilt from m_name, m_built and m_total when the language changes, so whatever
 * changes a shown name or count must update these too.
 */
#include "screen/setscreenstatusdialog.h"

#include "base/ui/languagechange.h"

#include "screen/screenlog.h"
#include "screen/screenmanager.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

// With a null manager nothing is connected and no name is shown, but the slots and setScreenName
// can still be called directly. The dialog must be created with new, as it ends in deleteLater.
SetScreenStatusDialog::SetScreenStatusDialog(ScreenManager *manager, QWidget *parent) : QDialog(parent)
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SetScreenStatusDialog"));
    resize(270, 185);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    nameL = new QLabel(tr("Screen: "), this);
    nameL->setObjectName(QStringLiteral("nameL"));
    nameL->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(nameL);
    auto box = [this, verticalLayout](const char *name, const QString &text) {
        auto *cb = new QCheckBox(text, this);
        cb->setObjectName(QLatin1String(name));
        verticalLayout->addWidget(cb);
        return cb;
    };
    loadCB = box("loadCB", tr("Loading GUI file"));
    colorsCB = box("colorsCB", tr("Setting colors"));
    creatingCB = box("creatingCB", tr("Creating widgets and layouts"));
    stylesCB = box("stylesCB", tr("Setting styles"));
    renderCB = box("renderCB", tr("Rendering"));
    updatePyCB = box("updatePyCB", tr("Updating ___GUI.py"));
    setWindowTitle(tr("Setting screen"));
    if (manager) {
        // Writes into nameL, so the label has to exist by now.
        setScreenName(manager->screenName());
        connect(manager, &ScreenManager::loadGuiFileFinished_SIG, this,
                &SetScreenStatusDialog::loadGuiFileFinished_SLOT);
        connect(manager, &ScreenManager::setGuiColorsFinished_SIG, this,
                &SetScreenStatusDialog::setGuiColorsFinished_SLOT);
        connect(manager, &ScreenManager::creatingGuiWidgetsProgress_SIG, this,
                &SetScreenStatusDialog::creatingGuiWidgetsProgress_SLOT);
        connect(manager, &ScreenManager::creatingGuiWidgetsAndLayoutsFinished_SIG, this,
                &SetScreenStatusDialog::creatingGuiWidgetsAndLayoutsFinished_SLOT);
        connect(manager, &ScreenManager::setGuiStylesFinished_SIG, this,
                &SetScreenStatusDialog::setGuiStylesFinished_SLOT);
        connect(manager, &ScreenManager::renderGuiFinished_SIG, this, &SetScreenStatusDialog::renderGuiFinished_SLOT);
        connect(manager, &ScreenManager::updateGuiPycFinished_SIG, this,
                &SetScreenStatusDialog::updateGuiPycFinished_SLOT);
        connect(manager, &ScreenManager::setScreenFinished_SIG, this, &SetScreenStatusDialog::setScreenFinished_SLOT);
    }
    // No signal connected here announces the start of loading, so the first step is made bold at
    // once; the others get it from finish.
    loadCB->setStyleSheet(QStringLiteral("font-weight: bold;"));
    languagechange::follow(this, [this] {
        setWindowTitle(tr("Setting screen"));
        nameL->setText(tr("Screen: ") + m_name);
        loadCB->setText(tr("Loading GUI file"));
        colorsCB->setText(tr("Setting colors"));
        // A count under way survives the change: with 40 of 200 built, the new text shows the same
        // numbers; at -1 it shows none.
        creatingCB->setText(m_built >= 0 ? tr("Creating widgets and layouts (%1 of %2)").arg(m_built).arg(m_total)
                                         : tr("Creating widgets and layouts"));
        stylesCB->setText(tr("Setting styles"));
        renderCB->setText(tr("Rendering"));
        updatePyCB->setText(tr("Updating ___GUI.py"));
    });
}

void SetScreenStatusDialog::setScreenName(const QString &name)
{
    m_name = name;
    nameL->setText(tr("Screen: ") + name);
    qCDebug(lcScreen) << nameL->text();
}

// Index 0 is the loading step and 5 the last, in the order the boxes are laid out; -1 or 6 gives
// null.
QCheckBox *SetScreenStatusDialog::stepBox(int i) const
{
    QCheckBox *const boxes[] = {loadCB, colorsCB, creatingCB, stylesCB, renderCB, updatePyCB};
    return i >= 0 && i < 6 ? boxes[i] : nullptr;
}

// Looks at no other box: if a step's signal does not come, its box stays unticked while later ones
// go on. next is null for the last step.
void SetScreenStatusDialog::finish(QCheckBox *done, QCheckBox *next)
{
    done->setChecked(true);
    done->setStyleSheet(QStringLiteral("font-weight: normal;"));
    if (next)
        next->setStyleSheet(QStringLiteral("font-weight: bold;"));
}

void SetScreenStatusDialog::loadGuiFileFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    finish(loadCB, colorsCB);
}

void SetScreenStatusDialog::setGuiColorsFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    finish(colorsCB, creatingCB);
}

void SetScreenStatusDialog::creatingGuiWidgetsProgress_SLOT(int built, int total)
{
    // Kept for a change of language; 0 already counts as under way, since only a negative m_built
    // means no count.
    m_built = built;
    m_total = total;
    creatingCB->setText(tr("Creating widgets and layouts (%1 of %2)").arg(built).arg(total));
}

void SetScreenStatusDialog::creatingGuiWidgetsAndLayoutsFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    // Without this, a later change of language would bring the old count back.
    m_built = -1;
    creatingCB->setText(tr("Creating widgets and layouts"));
    finish(creatingCB, stylesCB);
}

void SetScreenStatusDialog::setGuiStylesFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    finish(stylesCB, renderCB);
}

void SetScreenStatusDialog::renderGuiFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    finish(renderCB, updatePyCB);
}

void SetScreenStatusDialog::updateGuiPycFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    finish(updatePyCB, nullptr);
}

void SetScreenStatusDialog::setScreenFinished_SLOT()
{
    qCDebug(lcScreen) << Q_FUNC_INFO;
    // Deletion waits for the event loop, because this slot can run inside the manager's emission
    // and must not destroy its own receiver midway.
    deleteLater();
}
