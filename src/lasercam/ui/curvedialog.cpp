/*
 * The dialog wraps the line editor and passes its result to the engine by signal. Edits stay in
 * the editor until Ok reads gain and offset from it and emits them. Ok, Cancel and done() all lead
 * to close(), whose event schedules the deletion.
 */
#include "lasercam/ui/curvedialog.h"

#include "engine/engine.h"
#include "lasercam/ui/editablelinegraphwidget.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CurveDialog::CurveDialog(QWidget *parent, Engine *engine)
    : QDialog(parent), m_engine(engine ? engine : Engine::getInstance())
{
    setObjectName(QStringLiteral("CurveDialog"));
    resize(424, 400);
    auto *layout = new QVBoxLayout(this);
    m_curve = new EditableLineGraphWidget(this, m_engine);
    m_curve->setObjectName(QStringLiteral("curve"));
    layout->addWidget(m_curve, 1);
    auto *buttons = new QHBoxLayout;
    m_defaultB = new QPushButton(tr("Default"), this);
    m_defaultB->setObjectName(QStringLiteral("defaultB"));
    m_okB = new QPushButton(tr("Ok"), this);
    m_okB->setObjectName(QStringLiteral("okB"));
    m_cancelB = new QPushButton(tr("Cancel"), this);
    m_cancelB->setObjectName(QStringLiteral("cancelB"));
    buttons->addWidget(m_defaultB);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_okB);
    buttons->addWidget(m_cancelB);
    layout->addLayout(buttons);
    setWindowTitle(tr("Laser power curve configuration"));

    connect(m_okB, &QPushButton::clicked, this, &CurveDialog::okClicked_SLOT);
    connect(m_cancelB, &QPushButton::clicked, this, &CurveDialog::close);
    connect(m_defaultB, &QPushButton::clicked, this, &CurveDialog::defaultClicked_SLOT);
}

void CurveDialog::okClicked_SLOT()
{
    const double offset = m_curve->getGTV(1);
    const double gain = m_curve->getGTV(0);
    // The signal takes the offset first, while getGTV() has the gain at index 0, hence the crossed
    // indices.
    Q_EMIT m_engine->setLaserGTV_SIG(offset, gain);
    close();
}

void CurveDialog::defaultClicked_SLOT()
{
    m_curve->laserGTVChanged_SLOT(0.0, 10.0 / 255.0);
}

void CurveDialog::done(int result)
{
    QDialog::done(result);
    close();
}

void CurveDialog::closeEvent(QCloseEvent *event)
{
    // Deletion waits for the event loop because close() is called from the dialog's own slots.
    // QDialog::closeEvent is not called, as it can reject the dialog and so enter done() again.
    deleteLater();
    event->accept();
}
