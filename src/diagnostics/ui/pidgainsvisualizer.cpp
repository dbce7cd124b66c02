/*
 * Shows four PID gains of one motion kit as bars with numbers beneath, in display units. The
 * constructor builds the columns at zero; setupWidget then fills them from the device's current
 * settings and subscribes to its change signal. Both paths end in
 * motionKitPidSettingsChanged_SLOT, which drops other kits' settings, converts the rest with
 * toDisplayUnits and updates bars and labels by column index. The order Kp, Ki, KVff, KAff is
 * therefore shared between the constructor's arrays and the slot's.
 */
#include "diagnostics/ui/pidgainsvisualizer.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/pidgainunits.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char kGainBarStyle[] = "QProgressBar {\n\tborder: 1px solid grey;\n\tborder-radius: 2px;\n\ttext-align: "
                             "center;\n}\nQProgressBar::chunk:vertical {\n\tbackground-color: rgb(0, 180, "
                             "0);\n\theight: 1px;\n\tmargin-bottom: 0px;\n}";

} // namespace

PIDGainsVisualizerWidget::PIDGainsVisualizerWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PIDGainsVisualizerWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(572, 63);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_6"));
    row->setContentsMargins(4, 4, 4, 4);
    const char *const bars[] = {"pbKp", "pbKi", "pbKVff", "pbKAff"};
    const char *const labels[] = {"lbKp", "lbKi", "lbKVff", "lbKAff"};
    const char *const texts[] = {"Kp : 0.000", "Ki : 0.000", "KVff : 0.000", "KAff : 0.000"};
    for (int c = 0; c < 4; ++c) {
        // The divider goes in ahead of the third column, so it stands between Ki and KVff.
        if (c == 2) {
            auto *line = new QFrame(this);
            line->setObjectName(QStringLiteral("line"));
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            row->addWidget(line);
        }
        auto *column = new QVBoxLayout();
        auto *barRow = new QHBoxLayout();
        m_bars[c] = new QProgressBar(this);
        m_bars[c]->setObjectName(QString::fromLatin1(bars[c]));
        m_bars[c]->setOrientation(Qt::Vertical);
        m_bars[c]->setRange(0, 100);
        m_bars[c]->setValue(0);
        m_bars[c]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_bars[c]->setFormat(QString());
        m_bars[c]->setStyleSheet(QString::fromLatin1(kGainBarStyle));
        barRow->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        barRow->addWidget(m_bars[c]);
        barRow->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // The bar's own size hint is ignored, so these stretches set its width: about one seventh
        // of the column, centred.
        barRow->setStretch(0, 3);
        barRow->setStretch(1, 1);
        barRow->setStretch(2, 3);
        m_labels[c] = new QLabel(QString::fromLatin1(texts[c]), this);
        m_labels[c]->setObjectName(QString::fromLatin1(labels[c]));
        m_labels[c]->setAlignment(Qt::AlignCenter);
        column->addLayout(barRow, 1);
        column->addWidget(m_labels[c]);
        row->addLayout(column);
    }
}

// The kit is stored before the first fill because the slot compares against it. With a null device
// the bars stay as they were and nothing is connected.
void PIDGainsVisualizerWidget::setupWidget(DeviceDelegat *device, MotionKitDescriptor kit)
{
    m_device = device;
    m_kit = kit;
    if (!device)
        return;
    motionKitPidSettingsChanged_SLOT(kit, device->getMotionKitPidSettings(kit));
    connect(device, &DeviceDelegat::motionKitPidSettingsChanged_SIG, this,
            &PIDGainsVisualizerWidget::motionKitPidSettingsChanged_SLOT);
}

void PIDGainsVisualizerWidget::motionKitPidSettingsChanged_SLOT(MotionKitDescriptor mkDesc, PIDRegSettings pid)
{
    if (mkDesc != m_kit)
        return;
    const PIDRegSettings shown = toDisplayUnits(pid);
    // Kff0 feeds the KVff column and Kff1 the KAff column; Kd has no column here.
    const float values[] = {shown.Kp, shown.Ki, shown.Kff0, shown.Kff1};
    const char *const names[] = {"Kp: ", "Ki: ", "KVff: ", "KAff: "};
    for (int c = 0; c < 4; ++c) {
        const double v = double(values[c]);
        // NaN or infinity has no integer position, so the bar keeps its last value while the label
        // still prints what came.
        if (std::isfinite(v)) {
            // Round half to even, then clamp to the bar.
            const double scaled = std::nearbyint(v * m_bars[c]->maximum());
            // Clamped while still a double, so a huge gain cannot overflow the int. A gain of 0.5
            // gives 50, and 1.7 gives 170, held at 100.
            m_bars[c]->setValue(int(qBound(double(m_bars[c]->minimum()), scaled, double(m_bars[c]->maximum()))));
        }
        m_labels[c]->setText(QString::fromLatin1(names[c]) + QString::number(v, 'f', 4));
    }
}
