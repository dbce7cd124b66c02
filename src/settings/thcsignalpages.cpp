/*
 * Builds three torch-height settings pages: the potentiometer page, the signals page that embeds
 * it, and the torch-on voltage window. Each constructor creates its widgets, binds or assigns the
 * editors, registers the modes in which parts are disabled, and ends with applyModes(). Voltages
 * are not stored here: an edit goes out as a request to TorchVoltageController or TorchOnViewer,
 * and the owner's change signal brings the value back to the editor. ThcVoltagePair does this
 * binding for both voltage grids; when the owner is missing, the editor stays unbound but the page
 * is still built.
 */
#include "settings/thcsignalpages.h"

#include "device/ui/iosignalcfgwidget.h"
#include "machine/iosignaldescriptor.h"
#include "settings/configvalueeditors.h"
#include "settings/controllernotice.h"
#include "thc/torchon.h"
#include "thc/torchvoltagecontroller.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

// A two-row voltage editor grid: min and max, each with its "V" unit. Outside an anonymous namespace:
// the pages' forms, whose classes have linkage, hold it.
struct ThcVoltagePair
{
    // The pointers are null until build() runs. The widgets belong to their Qt parent, so this
    // struct deletes nothing.
    QGridLayout *gridLayout = nullptr;
    QLabel *voltageMinLabel = nullptr;
    DoubleConfigLineEdit *voltageMin = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *voltageMaxLabel = nullptr;
    DoubleConfigLineEdit *voltageMax = nullptr;
    QLabel *label_4 = nullptr;

    // Call it once, on a parent that has no layout yet, because QGridLayout(parent) installs
    // itself as that parent's layout. The parent is a group box on the potentiometer page and the
    // page itself for the torch-on window. minText and maxText are only starting texts, since both
    // pages then call bind(), which replaces them; the unit labels keep theirs.
    void build(QWidget *parent, const QString &minText, const QString &maxText, const QString &unit)
    {
        // The object names are the same for every pair, so a lookup by name such as voltageMin has
        // to start from the right page or group box.
        const auto label = [parent](const char *name, const QString &text) {
            auto *l = new QLabel(parent);
            l->setObjectName(QLatin1String(name));
            l->setText(text);
            return l;
        };
        const auto editor = [parent](const char *name) {
            auto *e = new DoubleConfigLineEdit(parent);
            e->setObjectName(QLatin1String(name));
            return e;
        };
        gridLayout = new QGridLayout(parent);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        voltageMinLabel = label("voltageMinLabel", minText);
        voltageMin = editor("voltageMin");
        label_2 = label("label_2", unit);
        voltageMaxLabel = label("voltageMaxLabel", maxText);
        voltageMax = editor("voltageMax");
        label_4 = label("label_4", unit);
        gridLayout->addWidget(voltageMinLabel, 0, 0);
        gridLayout->addWidget(voltageMin, 0, 1);
        gridLayout->addWidget(label_2, 0, 2);
        gridLayout->addWidget(voltageMaxLabel, 1, 0);
        gridLayout->addWidget(voltageMax, 1, 1);
        gridLayout->addWidget(label_4, 1, 2);
    }

    // Binds one editor: the label gets the setting's fixed description, the editor the owner's
    // getter, its request and its change signal.
    template<typename Owner, typename Request, typename Changed>
    static void bind(DoubleConfigLineEdit *editor, QLabel *label, const char *description, Owner *owner,
                     double (Owner::*getter)() const, Request request, Changed changed)
    {
        // The description arrives untranslated: QT_TRANSLATE_NOOP at the call sites only marks it
        // for extraction, under the context used here. The two contexts must stay equal, or the
        // lookup falls back to the source text. This runs before the owner check, so the label is
        // right even beside an unbound editor.
        label->setText(QCoreApplication::translate("ThcConfigWidget", description));
        if (!owner)
            return;
        // Both closures keep the raw owner pointer, so the owner must outlive any use of the
        // editor's getter and setter. The connection below needs no such care, as Qt drops it when
        // either end is destroyed.
        editor->setGetter([owner, getter] { return (owner->*getter)(); });
        editor->setSetter([owner, request](double v) { (owner->*request)(v); });
        QObject::connect(owner, changed, editor, &DoubleConfigLineEdit::setValue);
        // Comes last, when the getter, the setter and the connection are in place.
        editor->init();
    }
};

struct ThcConfigPotentiometerWidget::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    IOSignalCfgWidget *potentiometer = nullptr;
    IOSignalCfgWidget *potentiometerOn = nullptr;
    QGroupBox *groupBox = nullptr;
    ThcVoltagePair scaling;
    // setupWidget() receives the addresses of these two lists; as form members they stay valid
    // after the constructor has returned.
    QList<SysModuleType> regulatorTypes{SysModuleIP, SysModuleMPG};
    QList<SysModuleType> enableTypes{SysModuleIP, SysModuleIO, SysModuleMPG};
};

ThcConfigPotentiometerWidget::ThcConfigPotentiometerWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    // Only a default: the signals page renames its embedded copy to widget_5 after this
    // constructor has returned.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigPotentiometerWidget"));
    resize(673, 173);
    setWindowTitle(tr("Form"));
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.potentiometer = new IOSignalCfgWidget(this);
    // The signals page looks up this editor and potentiometerOn by object name, because the form
    // is private to this class. If a name changes here without the lookup there, findChild()
    // returns null.
    f.potentiometer->setObjectName(QStringLiteral("potentiometer"));
    f.potentiometerOn = new IOSignalCfgWidget(this);
    f.potentiometerOn->setObjectName(QStringLiteral("potentiometerOn"));
    f.groupBox = new QGroupBox(this);
    f.groupBox->setObjectName(QStringLiteral("groupBox"));
    f.groupBox->setTitle(tr("Scaling"));
    f.scaling.build(f.groupBox, tr("Voltage min"), tr("voltage max"), tr("V"));
    f.verticalLayout->addWidget(f.potentiometer);
    f.verticalLayout->addWidget(f.potentiometerOn);
    f.verticalLayout->addWidget(f.groupBox);

    TorchVoltageController *voltage = getTorchVoltageController();
    // voltage may be null here: bind() checks it, and naming the member functions needs no object.
    // The label then reads "Torch potentiometer position min" in place of "Voltage min".
    ThcVoltagePair::bind(f.scaling.voltageMin, f.scaling.voltageMinLabel,
                         QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch potentiometer position min"), voltage,
                         &TorchVoltageController::getPotentiometerMinPositionTorchVoltage,
                         &TorchVoltageController::requestPotentiometerMinPositionTorchVoltage,
                         &TorchVoltageController::potentiometerMinPositionTorchVoltageChanged_SIG);
    ThcVoltagePair::bind(f.scaling.voltageMax, f.scaling.voltageMaxLabel,
                         QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch potentiometer position max"), voltage,
                         &TorchVoltageController::getPotentiometerMaxPositionTorchVoltage,
                         &TorchVoltageController::requestPotentiometerMaxPositionTorchVoltage,
                         &TorchVoltageController::potentiometerMaxPositionTorchVoltageChanged_SIG);
    // Both editors get a descriptor with index 0 and the same shared potentiometer descriptor as
    // owner; they differ in function and in the module types offered, where the enable input adds
    // SysModuleIO. Without a controller neither is set up, though both stay in the layout.
    if (voltage) {
        const std::shared_ptr<const Descriptor> owner = voltage->getPotentiometerDescriptor();
        f.potentiometer->setupWidget(getDeviceDelegat(), IOSignalDescriptor(iofnExtRateOverrideRegulator, 0, owner),
                                     false, &f.regulatorTypes);
        f.potentiometerOn->setupWidget(getDeviceDelegat(), IOSignalDescriptor(iofnExtRateOverrideEnable, 0, owner),
                                       true, &f.enableTypes);
    }

    // The rules name the whole page, so they cover the scaling as well as the two signal editors.
    // applyModes() follows the last registration, so it works with the complete set.
    disableInThcMode(ThcMode::Manual, this);
    disableInThcMode(ThcMode::Digital, this);
    applyModes();
}

// Defaulted here, where Form is complete: std::unique_ptr cannot delete the incomplete type that
// the header declares.
ThcConfigPotentiometerWidget::~ThcConfigPotentiometerWidget() = default;

struct ThcConfigSignalsWidget::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    ThcDigitalIOSignalCfgWidget *up = nullptr;
    ThcDigitalIOSignalCfgWidget *down = nullptr;
    ThcDigitalIOSignalCfgWidget *torchOnDig = nullptr;
    ThcAnalogIOSignalCfgWidget *analogVoltage = nullptr;
    QGroupBox *groupBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    ThcConfigPotentiometerWidget *widget_5 = nullptr;
};

ThcConfigSignalsWidget::ThcConfigSignalsWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigSignalsWidget"));
    resize(400, 285);
    setWindowTitle(tr("Form"));
    f.verticalLayout = new QVBoxLayout(this);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const auto digital = [this, engine](const char *name) {
        auto *editor = new ThcDigitalIOSignalCfgWidget(this, engine);
        editor->setObjectName(QLatin1String(name));
        return editor;
    };
    f.up = digital("up");
    f.down = digital("down");
    f.torchOnDig = digital("torchOnDig");
    f.analogVoltage = new ThcAnalogIOSignalCfgWidget(this, engine);
    f.analogVoltage->setObjectName(QStringLiteral("analogVoltage"));
    f.groupBox = new QGroupBox(this);
    f.groupBox->setObjectName(QStringLiteral("groupBox"));
    f.groupBox->setTitle(tr("Potentiometer settings"));
    f.verticalLayout_2 = new QVBoxLayout(f.groupBox);
    f.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // The embedded page registers its mode rules in its own constructor, so none are added for it
    // below.
    f.widget_5 = new ThcConfigPotentiometerWidget(f.groupBox, engine);
    f.widget_5->setObjectName(QStringLiteral("widget_5"));
    f.verticalLayout_2->addWidget(f.widget_5);
    // The casts give the braced list one element type; with mixed pointer types the loop's range
    // could not be deduced. The list order is the order from top to bottom.
    for (QWidget *w :
         {static_cast<QWidget *>(f.up), static_cast<QWidget *>(f.down), static_cast<QWidget *>(f.torchOnDig),
          static_cast<QWidget *>(f.analogVoltage), static_cast<QWidget *>(f.groupBox)})
        f.verticalLayout->addWidget(w);
    // The signals' pins come with a controller (the potentiometer's scaling beside them is the
    // profile's and stays).
    controllernotice::addPinsNotice(f.verticalLayout, 0, getDeviceDelegat(),
                                    {f.up, f.down, f.torchOnDig, f.analogVoltage,
                                     f.widget_5->findChild<IOSignalCfgWidget *>(QStringLiteral("potentiometer")),
                                     f.widget_5->findChild<IOSignalCfgWidget *>(QStringLiteral("potentiometerOn"))});

    // The three digital editors are built alike; the function set here is what tells them apart.
    f.up->setIOFunction(iofnThcUp);
    f.down->setIOFunction(iofnThcDown);
    f.torchOnDig->setIOFunction(iofnThcTorchOnDig);
    f.analogVoltage->setIOFunction(iofnThcAnalog);

    // The digital torch-on input depends on two settings, the THC mode and the torch-on mode, and
    // of the torch-on modes Off and Analog have a rule against it. The arc voltage depends on the
    // THC mode alone. Up and down get no rule here.
    disableInThcMode(ThcMode::Manual, f.torchOnDig);
    disableInThcMode(ThcMode::Manual, f.analogVoltage);
    disableInThcMode(ThcMode::Digital, f.analogVoltage);
    disableInTorchOnMode(ThcTorchOnMode::Off, f.torchOnDig);
    disableInTorchOnMode(ThcTorchOnMode::Analog, f.torchOnDig);
    applyModes();
}

ThcConfigSignalsWidget::~ThcConfigSignalsWidget() = default;

struct ThcConfigTorchOnVoltageWidget::Form
{
    ThcVoltagePair window;
};

ThcConfigTorchOnVoltageWidget::ThcConfigTorchOnVoltageWidget(QWidget *parent, Engine *engine)
    : ThcModeSensibleWidget(parent, engine), m_form(std::make_unique<Form>())
{
    Form &f = *m_form;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThcConfigTorchOnVoltageWidget"));
    resize(400, 68);
    setWindowTitle(tr("Form"));
    // Here the page itself is the parent, so the grid becomes the page's own layout.
    f.window.build(this, tr("Voltage min"), tr("Voltage max"), tr("V"));

    TorchOnViewer *viewer = getTorchOnViewer();
    ThcVoltagePair::bind(f.window.voltageMin, f.window.voltageMinLabel,
                         QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch on voltage min"), viewer,
                         &TorchOnViewer::getOnVoltageMin, &TorchOnViewer::requestOnVoltageMin,
                         &TorchOnViewer::onVoltageMinChanged_SIG);
    ThcVoltagePair::bind(f.window.voltageMax, f.window.voltageMaxLabel,
                         QT_TRANSLATE_NOOP("ThcConfigWidget", "Torch on voltage max"), viewer,
                         &TorchOnViewer::getOnVoltageMax, &TorchOnViewer::requestOnVoltageMax,
                         &TorchOnViewer::onVoltageMaxChanged_SIG);

    // The opposite choice to the digital torch-on input: the voltage window is ruled out in
    // Digital, that input in Analog, and both in Off.
    disableInTorchOnMode(ThcTorchOnMode::Off, this);
    disableInTorchOnMode(ThcTorchOnMode::Digital, this);
    applyModes();
}

ThcConfigTorchOnVoltageWidget::~ThcConfigTorchOnVoltageWidget() = default;
