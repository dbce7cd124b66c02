/*
 * Builds three pages of numeric torch-height settings and keeps their unit labels in step with the
 * device. The constructors lay out label, editor and unit, then tie each editor to ThcConfig or
 * TorchVoltageController through a getter, a sender and a change signal. An edit leaves as a
 * signal or request to the owner, and the owner's change signal updates the editor, so no page
 * keeps a value of its own. The mode rules are registered at the end of each constructor, followed
 * by applyModes().
 */
#include "settings/thcvaluepages.h"

#include "device/devicedelegat.h"
#include "settings/configvalueeditors.h"
#include "thc/thcconfig.h"
#include "thc/torchvoltagecontroller.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

namespace {

QLabel *thcValueLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setText(text);
    return label;
}

// Editor needs a constructor that takes the parent widget; the pages use it with
// DoubleConfigLineEdit and BoolConfigCheckbox.
template<typename Editor>
Editor *thcValueEditor(QWidget *parent, const char *name)
{
    auto *editor = new Editor(parent);
    editor->setObjectName(QLatin1String(name));
    return editor;
}

// Binds a number editor to one setting: its getter, the request its edits send and the change
// signal it follows. The label names the setting with its fixed description.
template<typename Owner, typename Signal>
void bindThcNumber(DoubleConfigLineEdit *editor, QLabel *label, const char *description, Owner *owner,
                   double (Owner::*getter)() const, std::function<void(double)> send, Signal changed)
{
    // Set before the owner check, so a page without its owner still names the setting beside an
    // editor that has no getter or setter.
    label->setText(QCoreApplication::translate("ThcConfigWidget", description));
    if (!owner)
        return;
    // The owner pointer is captured raw and must stay valid for as long as the editor may call the
    // getter; the same holds for the pointer inside send.
    editor->setGetter([owner, getter] { return (owner->*getter)(); });
    editor->setSetter(std::move(send));
    QObject::connect(owner, changed, editor, &DoubleConfigLineEdit::setValue);
    // Called after the getter, the setter and the connection are set up, so the editor is fully
    // bound by then.
    editor->init();
}

void initThcPage(QWidget *page, const char *name, int width, int height)
{
    // A name that is already set is kept; otherwise the class name serves until a caller sets
    // another.
    if (page->objectName().isEmpty())
        page->setObjectName(QLatin1String(name));
    page->resize(width, height);
}

} // namespace

struct ThcConfigMoveDynamicsWidget::Form
{
    QGridLayout *gridLayout = nullptr;
    QLabel *amplificationLabel = nullptr;
    DoubleConfigLineEdit *amplification = nullptr;
    QLabel *amplificationUnit = nullptr;
    QLabel *deadbandLabel = nullptr;
    DoubleConfigLineEdit *deadband = nullptr;
    QLabel *label_4 = nullptr;
};

ThcConfigMoveDynamicsWidget::ThcConfigMoveDynamicsWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    initThcPage(this, "ThcConfigMoveDynamicsWidget", 400, 68);
    setWindowTitle(tr("Form"));
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // This text is replaced when bindThcNumber() sets the setting's description; the unit text is
    // replaced by nativeUnitsChanged_SLOT().
    f.amplificationLabel = thcValueLabel(this, "amplificationLabel", tr("Amplification"));
    f.amplification = thcValueEditor<DoubleConfigLineEdit>(this, "amplification");
    f.amplificationUnit = thcValueLabel(this, "amplificationUnit", tr("mm/V"));
    f.deadbandLabel = thcValueLabel(this, "deadbandLabel", tr("Dead band"));
    f.deadband = thcValueEditor<DoubleConfigLineEdit>(this, "deadband");
    f.label_4 = thcValueLabel(this, "label_4", tr("V"));
    f.gridLayout->addWidget(f.amplificationLabel, 0, 0);
    f.gridLayout->addWidget(f.amplification, 0, 1);
    f.gridLayout->addWidget(f.amplificationUnit, 0, 2);
    f.gridLayout->addWidget(f.deadbandLabel, 1, 0);
    f.gridLayout->addWidget(f.deadband, 1, 1);
    f.gridLayout->addWidget(f.label_4, 1, 2);

    ThcConfig *config = getThcConfig();
    // The sender emits ThcConfig's own request signal instead of writing a value;
    // smartParamChanged_SIG is the way back to the editor. With a null config the lambda only
    // holds the null pointer and is never called, because bindThcNumber() returns before it
    // installs the sender.
    bindThcNumber(
            f.amplification, f.amplificationLabel,
            QT_TRANSLATE_NOOP("ThcConfigWidget", "Thc smart analog amplification"), config, &ThcConfig::getSmartParam,
            [config](double v) { Q_EMIT config->setSmartParam_SIG(v); }, &ThcConfig::smartParamChanged_SIG);
    bindThcNumber(
            f.deadband, f.deadbandLabel, QT_TRANSLATE_NOOP("ThcConfigWidget", "Thc voltage deadband"), config,
            &ThcConfig::getVoltageDeadBand, [config](double v) { Q_EMIT config->setVoltageDeadBand_SIG(v); },
            &ThcConfig::voltageDeadBandChanged_SIG);

    // Fills the unit label at once instead of waiting for the first change signal. The argument
    // only satisfies the slot's signature and has no effect on the text.
    nativeUnitsChanged_SLOT(UNITS_MM);
    if (DeviceDelegat *device = getDeviceDelegat())
        connect(device, &DeviceDelegat::nativeUnitsChanged_SIG, this,
                &ThcConfigMoveDynamicsWidget::nativeUnitsChanged_SLOT);

    // Two rules cover the whole page and one more covers a single editor: in Analog the dead band
    // stays free of a rule while the amplification is disabled.
    disableInThcMode(ThcMode::Manual, this);
    disableInThcMode(ThcMode::Digital, this);
    disableInThcMode(ThcMode::Analog, f.amplification);
    applyModes();
}

ThcConfigMoveDynamicsWidget::~ThcConfigMoveDynamicsWidget() = default;

// Ignores its argument and asks the device for the unit text, so the device must already report
// the new text when it emits the signal. A text of "mm" gives "mm/V"; without a device only "/V"
// remains.
void ThcConfigMoveDynamicsWidget::nativeUnitsChanged_SLOT(UnitType)
{
    const DeviceDelegat *device = getDeviceDelegat();
    const QString units = device ? device->getNativeUnitsText() : QString();
    m_form->amplificationUnit->setText(units + QStringLiteral("/V"));
}

struct ThcConfigParametersWidget::Form
{
    QGridLayout *gridLayout = nullptr;
    QLabel *velocityLabel = nullptr;
    DoubleConfigLineEdit *velocity = nullptr;
    QLabel *velocityUnit = nullptr;
    QLabel *limitPlusLabel = nullptr;
    DoubleConfigLineEdit *limitPlus = nullptr;
    QLabel *limitPlusUnit = nullptr;
    QLabel *limitMinusLabel = nullptr;
    DoubleConfigLineEdit *limitMinus = nullptr;
    QLabel *limitMinusUnit = nullptr;
    QLabel *torchVoltageLabel = nullptr;
    DoubleConfigLineEdit *torchVoltage = nullptr;
    QLabel *label_8 = nullptr;
    QLabel *reverseDirectionLabel = nullptr;
    BoolConfigCheckbox *reverseDirection = nullptr;
};

ThcConfigParametersWidget::ThcConfigParametersWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    initThcPage(this, "ThcConfigParametersWidget", 400, 145);
    setWindowTitle(tr("Form"));
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.velocityLabel = thcValueLabel(this, "velocityLabel", tr("Velocity"));
    f.velocity = thcValueEditor<DoubleConfigLineEdit>(this, "velocity");
    f.velocityUnit = thcValueLabel(this, "velocityUnit", tr("mm/min"));
    f.limitPlusLabel = thcValueLabel(this, "limitPlusLabel", tr("Max deviation (+)"));
    f.limitPlus = thcValueEditor<DoubleConfigLineEdit>(this, "limitPlus");
    f.limitPlusUnit = thcValueLabel(this, "limitPlusUnit", tr("mm"));
    f.limitMinusLabel = thcValueLabel(this, "limitMinusLabel", tr("Max deviation (-)"));
    f.limitMinus = thcValueEditor<DoubleConfigLineEdit>(this, "limitMinus");
    f.limitMinusUnit = thcValueLabel(this, "limitMinusUnit", tr("mm"));
    f.torchVoltageLabel = thcValueLabel(this, "torchVoltageLabel", tr("Torch voltage"));
    f.torchVoltage = thcValueEditor<DoubleConfigLineEdit>(this, "torchVoltage");
    f.label_8 = thcValueLabel(this, "label_8", tr("V"));
    f.reverseDirectionLabel = thcValueLabel(this, "reverseDirectionLabel", tr("Reverse direction"));
    f.reverseDirection = thcValueEditor<BoolConfigCheckbox>(this, "reverseDirection");
    // Each entry is placed by its position: rows[3][2], the "V" label, lands in row 3, column 2.
    // The checkbox has no unit, so its third cell is null. The loop bounds 5 and 3 repeat the
    // table's size and must change with it.
    QWidget *const rows[][3] = {{f.velocityLabel, f.velocity, f.velocityUnit},
                                {f.limitPlusLabel, f.limitPlus, f.limitPlusUnit},
                                {f.limitMinusLabel, f.limitMinus, f.limitMinusUnit},
                                {f.torchVoltageLabel, f.torchVoltage, f.label_8},
                                {f.reverseDirectionLabel, f.reverseDirection, nullptr}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Skips the empty unit cell, since addWidget() must not be given a null widget.
            if (rows[row][column])
                f.gridLayout->addWidget(rows[row][column], row, column);
        }
    }

    // The page has two owners, and each binding checks its own. If only the voltage controller is
    // missing, the torch voltage editor stays unbound while the velocity, the limits and the
    // direction still work.
    ThcConfig *config = getThcConfig();
    TorchVoltageController *voltage = getTorchVoltageController();
    bindThcNumber(
            f.velocity, f.velocityLabel, QT_TRANSLATE_NOOP("ThcConfigWidget", "Thc velocity"), config,
            &ThcConfig::getVelocity, [config](double v) { Q_EMIT config->setVelocity_SIG(v); },
            &ThcConfig::velocityChanged_SIG);
    // The threshold belongs to the voltage controller and is sent by a direct call, unlike the
    // ThcConfig settings, which go out as signals.
    bindThcNumber(
            f.torchVoltage, f.torchVoltageLabel, QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch voltage threshold"),
            voltage, &TorchVoltageController::getSetTorchVoltage,
            [voltage](double v) { voltage->requestSetTorchVoltage(v); },
            &TorchVoltageController::setTorchVoltageChanged_SIG);
    bindThcNumber(
            f.limitMinus, f.limitMinusLabel, QT_TRANSLATE_NOOP("ThcConfigWidget", "Thc max deviation negative"), config,
            &ThcConfig::getPositionLimitNegative,
            [config](double v) { Q_EMIT config->setPositionLimitNegative_SIG(v); },
            &ThcConfig::positionLimitNegativeChanged_SIG);
    bindThcNumber(
            f.limitPlus, f.limitPlusLabel, QT_TRANSLATE_NOOP("ThcConfigWidget", "Thc max deviation positive"), config,
            &ThcConfig::getPositionLimitPositive,
            [config](double v) { Q_EMIT config->setPositionLimitPositive_SIG(v); },
            &ThcConfig::positionLimitPositiveChanged_SIG);
    // The checkbox is bound by hand because bindThcNumber() takes only double getters and number
    // editors. The steps are the same: label first, then the owner check, getter, setter, change
    // signal and init(). The label is translated in this class's own context, not in
    // ThcConfigWidget.
    f.reverseDirectionLabel->setText(tr("Thc reverse direction"));
    if (config) {
        f.reverseDirection->setGetter([config] { return config->getReverseDirection(); });
        f.reverseDirection->setSetter([config](bool on) { Q_EMIT config->setReverseDirection_SIG(on); });
        connect(config, &ThcConfig::reverseDirectionChanged_SIG, f.reverseDirection, &BoolConfigCheckbox::setValue);
        f.reverseDirection->init();
    }

    // Sets the three length-based units now; later changes come through the connection below.
    nativeUnitsChanged_SLOT(UNITS_MM);
    if (DeviceDelegat *device = getDeviceDelegat())
        connect(device, &DeviceDelegat::nativeUnitsChanged_SIG, this,
                &ThcConfigParametersWidget::nativeUnitsChanged_SLOT);

    // These rules name the editors and not the page, because velocity and the deviation limits
    // share the page and must not be switched off with them.
    disableInThcMode(ThcMode::Manual, f.torchVoltage);
    disableInThcMode(ThcMode::Digital, f.torchVoltage);
    disableInThcMode(ThcMode::Manual, f.reverseDirection);
    disableInThcMode(ThcMode::Digital, f.reverseDirection);
    applyModes();
}

ThcConfigParametersWidget::~ThcConfigParametersWidget() = default;

// Reads the unit text from the device and ignores the argument. With "mm" the velocity shows
// "mm/min" and both limits show "mm"; without a device the velocity shows "/min" and the limits
// show nothing. The torch voltage unit is fixed and not touched.
void ThcConfigParametersWidget::nativeUnitsChanged_SLOT(UnitType)
{
    const DeviceDelegat *device = getDeviceDelegat();
    const QString units = device ? device->getNativeUnitsText() : QString();
    m_form->velocityUnit->setText(units + QStringLiteral("/min"));
    m_form->limitPlusUnit->setText(units);
    m_form->limitMinusUnit->setText(units);
}

struct ThcConfigPlasmaWidget::Form
{
    QGridLayout *gridLayout = nullptr;
    QLabel *divisionFactorLabel = nullptr;
    QLabel *label_2 = nullptr;
    DoubleConfigLineEdit *divisionFactor = nullptr;
};

ThcConfigPlasmaWidget::ThcConfigPlasmaWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    initThcPage(this, "ThcConfigPlasmaWidget", 400, 40);
    setWindowTitle(tr("Form"));
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.divisionFactorLabel = thcValueLabel(this, "divisionFactorLabel", tr("Voltage division factor"));
    // The "1 / " stands before the editor, unlike the units on the other pages, so that an entry
    // of 50 reads as 1 / 50.
    f.label_2 = thcValueLabel(this, "label_2", tr("1 / "));
    f.divisionFactor = thcValueEditor<DoubleConfigLineEdit>(this, "divisionFactor");
    f.gridLayout->addWidget(f.divisionFactorLabel, 0, 0);
    f.gridLayout->addWidget(f.label_2, 0, 1);
    f.gridLayout->addWidget(f.divisionFactor, 0, 2);

    TorchVoltageController *voltage = getTorchVoltageController();
    // The number passes through as typed, with no reciprocal taken: an entry of 50 requests 50,
    // and the getter's value is shown in the same form.
    bindThcNumber(
            f.divisionFactor, f.divisionFactorLabel,
            QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch voltage division factor"), voltage,
            &TorchVoltageController::getVoltageDivisionFactor,
            [voltage](double v) { voltage->requestVoltageDivisionFactor(v); },
            &TorchVoltageController::voltageDivisionFactorChanged_SIG);

    // Only the editor has mode rules, so the page and its labels have none.
    disableInThcMode(ThcMode::Manual, f.divisionFactor);
    disableInThcMode(ThcMode::Digital, f.divisionFactor);
    applyModes();
}

ThcConfigPlasmaWidget::~ThcConfigPlasmaWidget() = default;
