#pragma once

#include "config/descriptor.h"
#include "protocol/linktypes.h"

#include <QColor>
#include <QList>
#include <QSettings>
#include <QWidget>
#include <cstdint>
#include <optional>

class ChartScopeWidget;
class DeviceDelegat;
class QComboBox;
class QFrame;
class QLabel;

// Texts of a scope stream's source kind ("None", "MKit Ref Velocity", ...; "unknown" outside
// the kinds; not translated) and of a kit's module kind: the caption form ("Zerbin/IP", ..., "unknown?") that
// titles and channel captions use, and the list form ("Zerbin-IP", ..., "?") of the source lists.
QString scopeDataSrcText(int source);
QString scopeModuleCaption(int moduleKind);
QString scopeModuleListText(int moduleKind);

// Chooses what the controller samples into one stream of one scope: a motion kit and a kit
// quantity. Every choice goes out at once through the facade and is remembered in the user
// settings by list position under "scope<scope>_stream<stream>_mkit" and "..._param".
class ScopeDataSrcCfgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeDataSrcCfgWidget(QWidget *parent = nullptr);
    void setupWidget(DeviceDelegat *device, int scope, int stream);
    void setMotionKitSelectable(bool selectable);
    void selectMotionKit(const MotionKitDescriptor &kit);

    QComboBox *kitList() const { return m_cbMKit; }
    QComboBox *sourceList() const { return m_cbParam; }
    QLabel *titleLabel() const { return m_lbTitle; }

private Q_SLOTS:
    void cbIndexChanged_SLOT();

private:
    QSettings m_settings;
    QList<MotionKitDescriptor> m_kits;
    DeviceDelegat *m_device = nullptr;
    int m_scope = 0;
    int m_stream = 0;
    QLabel *m_lbTitle = nullptr;
    QComboBox *m_cbMKit = nullptr;
    QComboBox *m_cbParam = nullptr;
};

// Caption of one chart channel: number, colour swatch (gray while off), the source last
// requested for its stream and its value per division.
class ScopeChannelInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeChannelInfoWidget(QWidget *parent = nullptr);
    void setupWidget(int channel, ChartScopeWidget *chart, DeviceDelegat *device);
    void setChannelColor(const QColor &color);

    QFrame *colorSwatch() const { return m_frChannelColor; }
    QLabel *titleLabel() const { return m_lbTitle; }
    QLabel *sourceLabel() const { return m_lbSigSrc; }
    QLabel *scaleLabel() const { return m_lbSigScale; }

public Q_SLOTS:
    void scopeChannelVperDivChanged_SLOT(int32_t channelIndex, double vPerDiv);
    void scopeChannelEnableChanged_SLOT(int32_t channelIndex, bool enabled);
    void setScopeStreamSrc_SLOT(int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src, MotionKitDescriptor mkDesc);

private:
    int m_channel = 0;
    ChartScopeWidget *m_chart = nullptr;
    DeviceDelegat *m_device = nullptr;
    QFrame *m_frChannelColor = nullptr;
    QLabel *m_lbTitle = nullptr;
    QLabel *m_lbSigSrcTitle = nullptr;
    QLabel *m_lbSigSrc = nullptr;
    QLabel *m_lbSigScaleTitle = nullptr;
    QLabel *m_lbSigScale = nullptr;
    // The scale the chart announced last, shown again in a new language.
    std::optional<double> m_vPerDiv;
};
