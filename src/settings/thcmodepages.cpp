/*
 * Provides the page that selects the THC and torch-on modes, and the page for the anti-dive
 * values. On the mode page a chosen row is translated to a mode and emitted as a request, while
 * announced modes travel the other way and set the row with the box's signals blocked. A THC mode
 * change also restricts the torch-on choice, which can change the viewer's mode directly. The
 * anti-dive page binds its two fields to the controller through getters, setters and change
 * signals, then registers itself for disabling by THC mode.
 */
#include "settings/thcmodepages.h"

#include "settings/configvalueeditors.h"
#include "thc/antidivecontroller.h"
#include "thc/thcconfig.h"
#include "thc/thcmodetables.h"
#include "thc/torchon.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QStandardItemModel>

struct ThcConfigModeWidget::Form
{
    QFormLayout *formLayout = nullptr;
    QLabel *thcModeLabel = nullptr;
    QComboBox *thcMode = nullptr;
    QLabel *torchOnModeLabel = nullptr;
    QComboBox *torchOnMode = nullptr;
};

namespace {

QLabel *thcLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Enables or disables one entry of a combo box's list.
void setComboItemEnabled(QComboBox *box, int index, bool enabled)
{
    // The cast gives null for a box with another kind of model, and item() gives null for a row
    // that does not exist; in both cases nothing happens.
    auto *model = qobject_cast<QStandardItemModel *>(box->model());
    if (QStandardItem *item = model ? model->item(index) : nullptr)
        item->setEnabled(enabled);
}

} // namespace

ThcConfigModeWidget::ThcConfigModeWidget(QWidget *parent, Engine *engine)
    : ThcConfigurationWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigModeWidget"));
    resize(400, 68);
    setWindowTitle(tr("Form"));
    f.formLayout = new QFormLayout(this);
    f.formLayout->setObjectName(QStringLiteral("formLayout"));
    f.thcModeLabel = thcLabel(this, "thcModeLabel");
    f.thcMode = new QComboBox(this);
    f.thcMode->setObjectName(QStringLiteral("thcMode"));
    f.torchOnModeLabel = thcLabel(this, "torchOnModeLabel");
    f.torchOnMode = new QComboBox(this);
    f.torchOnMode->setObjectName(QStringLiteral("torchOnMode"));
    f.formLayout->addRow(f.thcModeLabel, f.thcMode);
    f.formLayout->addRow(f.torchOnModeLabel, f.torchOnMode);
    f.thcModeLabel->setText(tr("THC mode"));
    // The row order must match thcModeByComboBoxIndex, which translates between rows and ThcMode
    // values in both directions.
    f.thcMode->addItems({tr("Off"), tr("Manual"), tr("Digital"), tr("Analog"), tr("Smart analog")});
    f.torchOnModeLabel->setText(tr("Torch on mode"));
    // The order must match thcTorchOnModeByComboBoxIndex, and "Analog" must stay at row 2, which
    // thcModeChanged addresses by number.
    f.torchOnMode->addItems({tr("Off"), tr("Digital"), tr("Analog")});

    ThcConfig *config = getThcConfig();
    TorchOnViewer *viewer = getTorchOnViewer();
    if (config)
        connect(config, &ThcConfig::thcModeChanged_SIG, this, &ThcConfigModeWidget::thcModeChanged);
    if (viewer)
        connect(viewer, &TorchOnViewer::modeChanged_SIG, this, &ThcConfigModeWidget::thcTorchOnModeChanged);
    // Connected only after the boxes are filled: adding items to an empty box moves its index from
    // -1 to 0 and emits currentIndexChanged, which would otherwise request the mode of row 0 just
    // by opening the page.
    connect(f.thcMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ThcConfigModeWidget::thcModeComboBoxIndexChangedChanged);
    connect(f.torchOnMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ThcConfigModeWidget::thcTorchOnModeComboBoxIndexChangedChanged);
    // The THC mode goes first because applying it may change the viewer's mode; the next line then
    // reads the resulting torch-on mode. Without the objects both boxes show Off.
    thcModeChanged(config ? config->getMode() : ThcMode::Off);
    thcTorchOnModeChanged(viewer ? viewer->getMode() : ThcTorchOnMode::Off);
}

ThcConfigModeWidget::~ThcConfigModeWidget() = default;

void ThcConfigModeWidget::thcModeChanged(ThcMode mode)
{
    Form &f = *m_form;
    // Keeps setCurrentIndex from sending the announced mode back as a new request.
    const bool wasBlocked = f.thcMode->blockSignals(true);
    f.thcMode->setCurrentIndex(thcRowOfMode(thcModeByComboBoxIndex(), int(mode)));
    TorchOnViewer *viewer = getTorchOnViewer();
    // Without an automatic mode nothing looks at the torch; the Digital mode has no arc-voltage
    // input, so it cannot detect the torch by voltage. The viewer is set at once: it announces
    // its new mode, which brings the torch-on box and the other pages up to date.
    if (mode == ThcMode::Off || mode == ThcMode::Manual) {
        if (viewer)
            viewer->setMode(ThcTorchOnMode::Off);
        f.torchOnMode->setEnabled(false);
    } else {
        // Only the box is enabled again. This slot does not bring back an earlier torch-on mode,
        // so going from Digital to Manual and back leaves torch-on at Off until it is chosen
        // again.
        f.torchOnMode->setEnabled(true);
    }
    // Disabling the row only prevents a new choice of "Analog"; a viewer already in that mode is
    // moved to Digital by the next step.
    setComboItemEnabled(f.torchOnMode, 2, mode != ThcMode::Digital);
    if (mode == ThcMode::Digital && viewer && viewer->getMode() == ThcTorchOnMode::Analog)
        viewer->setMode(ThcTorchOnMode::Digital);
    f.thcMode->blockSignals(wasBlocked);
}

void ThcConfigModeWidget::thcTorchOnModeChanged(ThcTorchOnMode mode)
{
    Form &f = *m_form;
    const bool wasBlocked = f.torchOnMode->blockSignals(true);
    f.torchOnMode->setCurrentIndex(thcRowOfMode(thcTorchOnModeByComboBoxIndex(), int(mode)));
    f.torchOnMode->blockSignals(wasBlocked);
}

void ThcConfigModeWidget::thcModeComboBoxIndexChangedChanged(int index)
{
    // Without a config the choice is dropped. The mode itself is not changed here, only requested.
    if (ThcConfig *config = getThcConfig())
        Q_EMIT config->setMode_SIG(ThcMode(thcModeOfRow(thcModeByComboBoxIndex(), index)));
}

void ThcConfigModeWidget::thcTorchOnModeComboBoxIndexChangedChanged(int index)
{
    if (TorchOnViewer *viewer = getTorchOnViewer())
        Q_EMIT viewer->setMode_SIG(ThcTorchOnMode(thcModeOfRow(thcTorchOnModeByComboBoxIndex(), index)));
}

struct ThcConfigAntiDiveWidget::Form
{
    QGridLayout *gridLayout = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *velocityLabel = nullptr;
    DoubleConfigLineEdit *velocity = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *delayLabel = nullptr;
    DoubleConfigLineEdit *delay = nullptr;
    QLabel *label_4 = nullptr;
};

ThcConfigAntiDiveWidget::ThcConfigAntiDiveWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigAntiDiveWidget"));
    resize(400, 87);
    setWindowTitle(tr("Form"));
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.label_5 = thcLabel(this, "label_5");
    f.velocityLabel = thcLabel(this, "velocityLabel");
    f.velocity = new DoubleConfigLineEdit(this);
    f.velocity->setObjectName(QStringLiteral("velocity"));
    f.label_2 = thcLabel(this, "label_2");
    f.delayLabel = thcLabel(this, "delayLabel");
    f.delay = new DoubleConfigLineEdit(this);
    f.delay->setObjectName(QStringLiteral("delay"));
    f.label_4 = thcLabel(this, "label_4");
    f.gridLayout->addWidget(f.label_5, 0, 1);
    f.gridLayout->addWidget(f.velocityLabel, 1, 0);
    f.gridLayout->addWidget(f.velocity, 1, 1);
    f.gridLayout->addWidget(f.label_2, 1, 2);
    f.gridLayout->addWidget(f.delayLabel, 3, 0);
    f.gridLayout->addWidget(f.delay, 3, 1);
    f.gridLayout->addWidget(f.label_4, 3, 2);
    f.label_5->setText(tr("To disable Anti-dive function, set Anti-dive velocity = 0"));
    f.label_2->setText(tr("%"));
    f.label_4->setText(tr("ms"));

    // The labels name the settings with their fixed descriptions.
    f.velocityLabel->setText(tr("Anti-dive velocity"));
    f.delayLabel->setText(tr("Anti-dive delay"));
    // Without a controller both fields stay unbound. The lambdas keep the plain pointer, so the
    // controller must outlive the fields' use of it. Each init call follows its getter, setter and
    // connection.
    if (AntiDiveController *antiDive = getAntiDiveController()) {
        f.velocity->setGetter([antiDive] { return antiDive->getVelocity(); });
        f.velocity->setSetter([antiDive](double v) { antiDive->requestVelocity(v); });
        connect(antiDive, &AntiDiveController::velocityChanged_SIG, f.velocity, &DoubleConfigLineEdit::setValue);
        f.velocity->init();
        f.delay->setGetter([antiDive] { return antiDive->getDelay(); });
        f.delay->setSetter([antiDive](double v) { antiDive->requestDelay(v); });
        connect(antiDive, &AntiDiveController::delayChanged_SIG, f.delay, &DoubleConfigLineEdit::setValue);
        f.delay->init();
    }

    // The base constructor has already registered the page under Off, so it now stands in two
    // lists. Registering changes no enabled state, hence the applyModes call. Disabling the page
    // disables its child fields with it.
    disableInThcMode(ThcMode::Manual, this);
    applyModes();
}

ThcConfigAntiDiveWidget::~ThcConfigAntiDiveWidget() = default;
