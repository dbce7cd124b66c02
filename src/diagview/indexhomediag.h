#pragma once

#include "config/descriptor.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cstdint>

class DeviceDelegat;
class QLabel;

// One index period as a vertical bar: the index in the middle, a yellow warning zone and a red
// forbidden zone centred on it, and a marker beside the bar that glides to where the home switch
// tripped at the last homing. A disabled bar shows only a grey translucent gradient.
class IndexHomeDiagWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IndexHomeDiagWidget(QWidget *parent = nullptr);

    void setWarningZone(double zone);
    void setForbiddenZone(double zone);
    void setMarkerColor(const QColor &color);

    double markerPos() const { return m_markerPos; }
    double markerDstPos() const { return m_markerDstPos; }
    double warningZone() const { return m_warningZone; }
    double forbiddenZone() const { return m_forbiddenZone; }
    const QColor &markerColor() const { return m_markerColor; }

private Q_SLOTS:
    void animPosValChanged_SLOT(QVariant val);

public Q_SLOTS:
    void setMarkerDstPosition_SLOT(double val);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_barColor{0, 255, 0};
    QColor m_warningColor{255, 255, 0};
    QColor m_forbiddenColor{255, 0, 0};
    QColor m_markerColor{0, 0, 255};
    double m_markerPos = 0.0;
    double m_markerDstPos = 0.0;
    double m_warningZone = 0.2;
    double m_forbiddenZone = 0.08;
};

// The index homing page: one framed bar per motion kit, read once at binding (markers grey) and
// then following the facade's reports (a new home offset turns the kit's marker blue).
class MKitsIndexHomeDiagWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MKitsIndexHomeDiagWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device);

    // Where the marker of an offset lies on a period of `steps` steps: 0.5 for an offset of 0,
    // 0 for half a period; offsets of a period or more wrap. A period that is no positive
    // finite number puts the marker on the index (0.5).
    static double markerPosition(double steps, uint32_t offset);

    IndexHomeDiagWidget *diagram(const MotionKitDescriptor &kit) const { return m_kitDiagrams.value(kit); }
    QLabel *caption(const MotionKitDescriptor &kit) const { return m_captions.value(kit); }

private Q_SLOTS:
    void mkitHomeOffToIndexStepsChanged_SLOT(MotionKitDescriptor kit, uint32_t value);
    void motionKitStepsBetweenIndexesChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitHomeSurroundIndexForbidenChanged_SLOT(MotionKitDescriptor kit, double value);
    void motionKitHomeSurroundIndexWarningChanged_SLOT(MotionKitDescriptor kit, double value);

private:
    QPointer<DeviceDelegat> m_device;
    QMap<MotionKitDescriptor, IndexHomeDiagWidget *> m_kitDiagrams;
    QMap<MotionKitDescriptor, QLabel *> m_captions;
};
