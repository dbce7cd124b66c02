/*
 * Implements two read-outs fed by the device facade. The first is a group box of read-only fields:
 * its setup fills the identity from the descriptor, subscribes to temperature and voltage changes
 * and then pulls the present readings through the same slots. The second shows the position of one
 * motion kit; its change slot merely stores the number, and a timer writes it to the label. Both
 * need their setup call before they show device data.
 */
#include "diagview/devinfowidgets.h"

#include "device/devicedelegat.h"

#include "base/ui/languagechange.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

DevInfoWidget::DevInfoWidget(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("DevInfoWidget"));
    setWindowTitle(QStringLiteral("GroupBox"));
    setTitle(tr("Device Info"));
    resize(314, 268);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->addItem(new QSpacerItem(20, 9, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    column->addLayout(form);
    column->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The two spacers share the spare height equally and the form takes none, so the rows stay
    // vertically centred.
    column->setStretch(0, 1);
    column->setStretch(1, 0);
    column->setStretch(2, 1);

    // Each row ties object names and a caption to the member that will hold its field. The
    // captions are only marked for translation here; tr() is applied when a label is filled.
    const struct
    {
        const char *label, *edit, *caption;
        QLineEdit **target;
    } rows[] = {
            {"lbDevModel", "edDevModel", QT_TR_NOOP("Model"), &m_model},
            {"lbDevSn", "edDevSn", QT_TR_NOOP("Serial Nr"), &m_serial},
            {"lbDevMkitsCnt", "edDevMkitsCnt", QT_TR_NOOP("MotionKits Count"), &m_kits},
            {"lbDevIpAddr", "edDevIpAddr", QT_TR_NOOP("IP Address"), &m_address},
            {"lbVcc24", "edVcc24", QT_TR_NOOP("Supply Voltage"), &m_vcc24},
            {"lbVcc5", "edVcc5", QT_TR_NOOP("Internal Vcc"), &m_vcc5},
            {"lbDevCpuTemp", "edDevCpuTemp", QT_TR_NOOP("CPU Temp."), &m_cpuTemp},
    };
    // Copied into the language handler below, which outlives this constructor. Keeping bare
    // pointers works because the captions are string literals.
    QList<QPair<QLabel *, const char *>> captions;
    for (const auto &row : rows) {
        auto *label = new QLabel(tr(row.caption), this);
        label->setObjectName(QString::fromLatin1(row.label));
        auto *edit = new QLineEdit(QStringLiteral("-"), this);
        edit->setObjectName(QString::fromLatin1(row.edit));
        edit->setReadOnly(true);
        form->addRow(label, edit);
        *row.target = edit;
        captions.append({label, row.caption});
    }
    // The title is the window's to give; the captions and the words of no value are the box's.
    languagechange::follow(this, [this, captions] {
        for (const auto &[label, caption] : captions)
            label->setText(tr(caption));
        for (QLineEdit *voltage : {m_vcc24, m_vcc5}) {
            // A voltage field is disabled while it has no reading, so this test picks the fields
            // that hold words and leaves numbers untouched.
            if (!voltage->isEnabled())
                voltage->setText(tr("no data"));
        }
        // The flag is kept by the setup call; without it a translated message could overwrite the
        // model name of a connected device.
        if (m_noDevice)
            m_model->setText(tr("No Device Connected"));
    });
}

QString DevInfoWidget::temperatureText(float celsius)
{
    return QStringLiteral("%1 \u2103").arg(double(celsius), 0, 'f', 1);
}

QString DevInfoWidget::voltageText(float volts)
{
    // Written as a negated comparison so that a NaN counts as no reading too. The empty result is
    // the signal for that: 0.0005 gives an empty string, 24.04 gives "24.0 V".
    if (!(volts > 0.001f))
        return QString();
    return QStringLiteral("%1 V").arg(double(volts), 0, 'f', 1);
}

// Sets the text and the enabled state together; the language handler relies on the two matching.
void DevInfoWidget::showVoltage(QLineEdit *edit, float volts)
{
    const QString text = voltageText(volts);
    edit->setEnabled(!text.isEmpty());
    edit->setText(text.isEmpty() ? tr("no data") : text);
}

void DevInfoWidget::ctrlCpuTempChanged_SLOT(float temperature)
{
    m_cpuTemp->setText(temperatureText(temperature));
}

void DevInfoWidget::ctrlVcc24Changed_SLOT(float voltage)
{
    showVoltage(m_vcc24, voltage);
}

void DevInfoWidget::ctrlVcc5Changed_SLOT(float voltage)
{
    showVoltage(m_vcc5, voltage);
}

// Shows the identity of the given device, or the no-device message when the descriptor is invalid.
// A null device is replaced by a default descriptor and leaves before any connection is made.
void DevInfoWidget::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    const ZerbinDescriptor desc = device ? device->getDeviceDescriptor() : ZerbinDescriptor();
    m_noDevice = desc.invalid;
    if (desc.invalid) {
        m_model->setText(tr("No Device Connected"));
        m_address->clear();
        m_kits->clear();
        m_serial->clear();
    } else {
        // The model name is the controller's own text: shown as plain text only.
        m_model->setText(controllerPlainText(desc._details.modelText(), 16));
        m_address->setText(desc.address.toString());
        m_kits->setText(QString::number(desc._details.motionKitsCount));
        m_serial->setText(desc.serialNumberText());
    }
    if (!device)
        return;
    // The unique connection type lets setup run again for the same device without a slot being
    // called twice per signal.
    connect(device, &DeviceDelegat::ctrlCpuTempChanged_SIG, this, &DevInfoWidget::ctrlCpuTempChanged_SLOT,
            Qt::UniqueConnection);
    connect(device, &DeviceDelegat::ctrlVcc5Changed_SIG, this, &DevInfoWidget::ctrlVcc5Changed_SLOT,
            Qt::UniqueConnection);
    connect(device, &DeviceDelegat::ctrlVcc24Changed_SIG, this, &DevInfoWidget::ctrlVcc24Changed_SLOT,
            Qt::UniqueConnection);
    // The signals report changes only from now on, so the current readings are fetched once;
    // otherwise the fields would wait for the next change.
    ctrlCpuTempChanged_SLOT(device->getCtrlCpuTemp());
    ctrlVcc24Changed_SLOT(device->getCtrlVcc24());
    ctrlVcc5Changed_SLOT(device->getCtrlVcc5());
}

MKitPositionWidget::MKitPositionWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MKitPositionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(223, 43);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_info = new QLabel(QStringLiteral("---"), this);
    m_info->setObjectName(QStringLiteral("lbInfo"));
    m_position = new QLabel(QStringLiteral("0.0000"), this);
    m_position->setObjectName(QStringLiteral("lbPosition"));
    QFont big = m_position->font();
    big.setPointSize(14);
    m_position->setFont(big);
    m_position->setFrameShape(QFrame::StyledPanel);
    m_position->setFrameShadow(QFrame::Plain);
    m_position->setLineWidth(1);
    m_position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_info, 1);
    row->addWidget(m_position, 2);
    // Connected here once, but the timer does not run until setup starts it, so the placeholders
    // stay until then.
    connect(&m_timer, &QTimer::timeout, this, &MKitPositionWidget::onTimer_SLOT);
}

// Selects the kit to follow and takes its current position as the starting value. The timer is
// started even without a device, and then shows the value held so far.
void MKitPositionWidget::setupWidget(DeviceDelegat *device, MotionKitDescriptor kit)
{
    m_device = device;
    m_kit = kit;
    if (device) {
        connect(device, &DeviceDelegat::motionKitFdbPositionChanged_SIG, this,
                &MKitPositionWidget::motionKitFdbPositionChanged_SLOT, Qt::UniqueConnection);
        m_value = device->getMotionKitFdbPosition(kit);
    }
    // Refreshes the labels ten times a second, however often positions arrive. Starting a running
    // timer just restarts its interval.
    m_timer.start(100);
}

void MKitPositionWidget::motionKitFdbPositionChanged_SLOT(MotionKitDescriptor kit, double value)
{
    // The signal carries the kit it belongs to, so positions of other kits are dropped here. The
    // label is left to the timer.
    if (kit == m_kit)
        m_value = value;
}

void MKitPositionWidget::onTimer_SLOT()
{
    m_info->setText(QStringLiteral("%1, MKit %2").arg(moduleKindName(m_kit.module.moduleType)).arg(m_kit.mkNr));
    // Four fixed decimals keep the width steady: 12.34567 is shown as 12.3457.
    m_position->setText(QString::number(m_value, 'f', 4));
}
