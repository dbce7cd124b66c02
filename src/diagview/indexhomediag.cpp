/*
 * Draws, for the motion kits of a device, where the last home offset lies within one index period.
 * setupWidget builds a bar and a caption per kit, stores both in maps keyed by the kit's
 * descriptor, loads the current values and then connects the device's change signals. A reported
 * offset or step count is turned into a fraction of the period by markerPosition and handed to the
 * kit's bar, which animates its marker there and repaints on every animation step. The slots find
 * their bar through the map, so reports for a kit that was not there at setup have no effect.
 */
#include "diagview/indexhomediag.h"

#include "base/ui/languagechange.h"

#include "device/devicedelegat.h"
#include "machine/axes.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

IndexHomeDiagWidget::IndexHomeDiagWidget(QWidget *parent) : QWidget(parent)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setColor(QColor(0, 0, 0, 80));
    shadow->setOffset(5, 5);
    setGraphicsEffect(shadow);
}

// The zone is a fraction of the whole bar height, centred on the middle: 0.2 covers the bar from
// 0.4 to 0.6.
void IndexHomeDiagWidget::setWarningZone(double zone)
{
    m_warningZone = zone;
    repaint();
}

void IndexHomeDiagWidget::setForbiddenZone(double zone)
{
    m_forbiddenZone = zone;
    repaint();
}

void IndexHomeDiagWidget::setMarkerColor(const QColor &color)
{
    m_markerColor = color;
    repaint();
}

// Moves the drawn marker one animation step; m_markerDstPos already holds the final target while
// m_markerPos catches up with it.
void IndexHomeDiagWidget::animPosValChanged_SLOT(QVariant val)
{
    m_markerPos = val.toDouble();
    repaint();
}

void IndexHomeDiagWidget::setMarkerDstPosition_SLOT(double val)
{
    m_markerDstPos = val;
    auto *animation = new QVariantAnimation;
    // Starting from the drawn position, not from the previous target, keeps the marker from
    // jumping when a new value comes in mid-glide.
    animation->setStartValue(m_markerPos);
    animation->setEndValue(val);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setDuration(1000);
    connect(animation, &QVariantAnimation::valueChanged, this, &IndexHomeDiagWidget::animPosValChanged_SLOT);
    // The animation ends with the widget too.
    connect(this, &QObject::destroyed, animation, &QObject::deleteLater);
    // The animation has no parent, so it deletes itself when its 1000 ms are over.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void IndexHomeDiagWidget::paintEvent(QPaintEvent *event)
{
    const double w = width() - 1;
    const double h = height() - 1;
    const double barW = w * 0.5;
    const double triW = w - barW;
    // The margin is half the marker's height. Keeping it free above and below the bar lets the
    // triangle fit in full at positions 0 and 1. A 41 x 221 widget gives a bar 20 wide and 200
    // high with margins of 10.
    const double margin = triW * 0.5;
    const double barH = h - 2 * margin;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(0, margin);
    QLinearGradient gradient(0, 0, 0, barH);
    if (isEnabled()) {
        gradient.setColorAt(0, m_barColor.darker(200));
        gradient.setColorAt(0.5, m_barColor);
        gradient.setColorAt(1, m_barColor.darker(200));
    } else {
        gradient.setColorAt(0, QColor(80, 80, 80, 128));
        gradient.setColorAt(0.5, QColor(180, 180, 180, 128));
        gradient.setColorAt(1, QColor(80, 80, 80, 128));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(0, 0, int(barW), int(barH)), width() * 0.1, width() * 0.1, Qt::AbsoluteSize);
    if (isEnabled()) {
        const double warnH = barH * m_warningZone;
        p.fillRect(QRectF(0, (barH - warnH) * 0.5, int(barW), int(warnH)), m_warningColor);
        // Painted after the warning zone, so the narrower red band stays visible on top of the
        // yellow one.
        const double forbH = barH * m_forbiddenZone;
        p.fillRect(QRectF(0, (barH - forbH) * 0.5, int(barW), int(forbH)), m_forbiddenColor);
        // Painter coordinates grow downwards, so position 0 is the bottom of the bar and 1 the
        // top: on a bar 200 high, 0.75 gives y = 50.
        const double y = barH - barH * m_markerPos;
        QPainterPath marker;
        marker.moveTo(barW, y);
        marker.lineTo(barW + triW, y + margin);
        marker.lineTo(barW + triW, y - margin);
        marker.closeSubpath();
        p.fillPath(marker, m_markerColor);
    }
    event->accept();
}

MKitsIndexHomeDiagWidget::MKitsIndexHomeDiagWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MKitsIndexHomeDiagWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(477, 271);
}

double MKitsIndexHomeDiagWidget::markerPosition(double steps, uint32_t offset)
{
    // Written as a negated comparison so that NaN is caught too; a period of zero would otherwise
    // make fmod return NaN.
    if (!(steps > 0) || !std::isfinite(steps))
        return 0.5;
    // Half a period is added first so that offset 0 lands in the middle. With 1000 steps, offset
    // 250 gives 750 / 1000 = 0.75, and offset 700 gives 1200, which wraps to 200 and yields 0.2.
    return std::fmod(steps * 0.5 + double(offset), steps) / steps;
}

void MKitsIndexHomeDiagWidget::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    auto *row = new QHBoxLayout;
    row->addWidget(new QWidget(this));
    // Without a device the list is empty, so the loop below, which uses the pointer unchecked,
    // does not run.
    const QList<MotionKitDescriptor> kits = device ? device->getMotionKits() : QList<MotionKitDescriptor>();
    for (const MotionKitDescriptor &kit : kits) {
        auto *diagram = new IndexHomeDiagWidget;
        m_kitDiagrams.insert(kit, diagram);
        auto *frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Raised);
        auto *column = new QVBoxLayout(frame);
        auto *label = new QLabel(tr("MKit %1").arg(kit.mkNr), frame);
        label->setAlignment(Qt::AlignCenter);
        // The first of the twelve axes that lists the kit gives the name; a kit on no axis keeps
        // the dash.
        QString axisName = QStringLiteral("-");
        for (int i = 0; i < 12; ++i) {
            if (device->getAxisMotionKits(i).contains(kit)) {
                axisName = axisIndexToName(i);
                break;
            }
        }
        label->setToolTip(tr("Axis %1").arg(axisName));
        // Kept on the label so that a language change can rebuild the tooltip without asking the
        // device again.
        label->setProperty("axisName", axisName);
        m_captions.insert(kit, label);
        column->addWidget(label, 0);
        column->addWidget(diagram, 1);
        row->addWidget(frame);
        row->addWidget(new QWidget(this));
    }
    setLayout(row);
    languagechange::follow(this, [this] {
        for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
            it.value()->setText(tr("MKit %1").arg(it.key().mkNr));
            it.value()->setToolTip(tr("Axis %1").arg(it.value()->property("axisName").toString()));
        }
    });
    if (!device)
        return;
    const QList<MotionKitDescriptor> unassigned = device->getFreeMotionKits();
    for (const MotionKitDescriptor &kit : kits) {
        IndexHomeDiagWidget *diagram = m_kitDiagrams.value(kit);
        if (diagram) {
            // The device gives the distance to one side of the index and the bar wants the full
            // width, hence the factor 2: 0.1 becomes a zone of 0.2.
            diagram->setWarningZone(2 * device->getMotionKitHomeSurroundIndexWarning(kit));
            diagram->setForbiddenZone(2 * device->getMotionKitHomeSurroundIndexForbiden(kit));
        }
        // Must come before the two steps below: the slot enables the bar and colours its marker
        // blue, which would undo the disabling of free kits and the grey of values that were
        // merely read at setup.
        mkitHomeOffToIndexStepsChanged_SLOT(kit, device->getMotionKitHomeOffToIndex(kit));
        if (diagram && unassigned.contains(kit))
            diagram->setEnabled(false);
        if (diagram)
            diagram->setMarkerColor(QColor(160, 160, 164));
    }
    const auto u = Qt::UniqueConnection;
    connect(device, &DeviceDelegat::motionKitHomeOffToIndexChanged_SIG, this,
            &MKitsIndexHomeDiagWidget::mkitHomeOffToIndexStepsChanged_SLOT, u);
    connect(device, &DeviceDelegat::motionKitStepsBetweenIndexesChanged_SIG, this,
            &MKitsIndexHomeDiagWidget::motionKitStepsBetweenIndexesChanged_SLOT, u);
    connect(device, &DeviceDelegat::motionKitHomeSurroundIndexWarningChanged_SIG, this,
            &MKitsIndexHomeDiagWidget::motionKitHomeSurroundIndexWarningChanged_SLOT, u);
    connect(device, &DeviceDelegat::motionKitHomeSurroundIndexForbidenChanged_SIG, this,
            &MKitsIndexHomeDiagWidget::motionKitHomeSurroundIndexForbidenChanged_SLOT, u);
}

void MKitsIndexHomeDiagWidget::mkitHomeOffToIndexStepsChanged_SLOT(MotionKitDescriptor kit, uint32_t value)
{
    IndexHomeDiagWidget *diagram = m_kitDiagrams.value(kit);
    if (!diagram || !m_device)
        return;
    diagram->setMarkerDstPosition_SLOT(markerPosition(m_device->getMotionKitStepsBetweenIndexes(kit), value));
    diagram->setMarkerColor(QColor(0, 0, 255));
    // A kit that was disabled as unassigned at setup comes alive with its first reported offset.
    diagram->setEnabled(true);
}

// The same offset sits elsewhere on a period of another length, so the marker is worked out again
// from the device's current values; the step count in the signal is not used.
void MKitsIndexHomeDiagWidget::motionKitStepsBetweenIndexesChanged_SLOT(MotionKitDescriptor kit, double)
{
    if (m_device)
        mkitHomeOffToIndexStepsChanged_SLOT(kit, m_device->getMotionKitHomeOffToIndex(kit));
}

void MKitsIndexHomeDiagWidget::motionKitHomeSurroundIndexForbidenChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (IndexHomeDiagWidget *diagram = m_kitDiagrams.value(kit))
        diagram->setForbiddenZone(2 * value);
}

void MKitsIndexHomeDiagWidget::motionKitHomeSurroundIndexWarningChanged_SLOT(MotionKitDescriptor kit, double value)
{
    if (IndexHomeDiagWidget *diagram = m_kitDiagrams.value(kit))
        diagram->setWarningZone(2 * value);
}
