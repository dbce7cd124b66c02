/*
 * Lets the user choose what a scope stream samples and captions each channel with its colour,
 * source and scale. ScopeDataSrcCfgWidget offers the device's motion kits and a list of
 * parameters; a change in either list is sent through the device's signal and stored in the
 * settings under the scope and stream number, from where setupWidget restores it.
 * ScopeChannelInfoWidget sends nothing: it shows what the chart's signals and
 * setScopeStreamSrc_SLOT tell it. Both need setupWidget before they show real data, and both take
 * their names from the same text functions.
 */
#include "diagnostics/ui/scopesourcewidgets.h"

#include "device/devicedelegat.h"
#include "diagnostics/ui/scopechartwidget.h"

#include "base/ui/languagechange.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Reduces a size in points to 80 percent. A font set in pixels reports -1 and keeps its size.
QFont scopeSourceSmallFont(const QFont &base)
{
    QFont f = base;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.8);
    return f;
}

} // namespace

// Takes an int so that loop counters and item data can be passed as they are; a value outside the
// known sources yields a text instead of failing.
QString scopeDataSrcText(int source)
{
    // The stream-source names are the controller's own terms: the same in every language.
    switch (source) {
    case sdsNone:
        return QStringLiteral("None");
    case sdsMKitRefVelocity:
        return QStringLiteral("MKit Ref Velocity");
    case sdsMKitFollowingError:
        return QStringLiteral("MKit Following Error");
    case sdsMKitRefPosition:
        return QStringLiteral("MKit Ref Position");
    case sdsMKitOutputValue:
        return QStringLiteral("MKit Output Value");
    default:
        return QStringLiteral("unknown");
    }
}

// The wording for the channel caption. It differs from scopeModuleListText in the first name and
// in the text for an unknown kind, so the two tables are not interchangeable.
QString scopeModuleCaption(int moduleKind)
{
    static const char *const names[] = {"Zerbin/IP", "Zerbin-IO", "Zerbin-MPG", "Zerbin-ENC", "Zerbin-TST", "Vantrel"};
    // The kind is the index into the table. The bound 6 has to grow together with the table, and
    // the check for negative values guards the array access.
    return moduleKind >= 0 && moduleKind < 6 ? QString::fromLatin1(names[moduleKind]) : QStringLiteral("unknown?");
}

QString scopeModuleListText(int moduleKind)
{
    static const char *const names[] = {"Zerbin-IP", "Zerbin-IO", "Zerbin-MPG", "Zerbin-ENC", "Zerbin-TST", "Vantrel"};
    return moduleKind >= 0 && moduleKind < 6 ? QString::fromLatin1(names[moduleKind]) : QStringLiteral("?");
}

// ---------------------------------------------------------------------------------------------
// Stream source chooser

ScopeDataSrcCfgWidget::ScopeDataSrcCfgWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeDataSrcCfgWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(460, 61);
    auto *row = new QHBoxLayout(this);
    m_lbTitle = new QLabel(tr("Channel: 0 Source"), this);
    m_lbTitle->setObjectName(QStringLiteral("lbTitle"));
    m_lbTitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    row->addWidget(m_lbTitle);

    auto *lbMKit = new QLabel(tr("MotionKit:"), this);
    lbMKit->setObjectName(QStringLiteral("lbMKit"));
    lbMKit->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_cbMKit = new QComboBox(this);
    m_cbMKit->setObjectName(QStringLiteral("cbMKit"));
    auto *kitColumn = new QVBoxLayout();
    kitColumn->addWidget(lbMKit);
    kitColumn->addWidget(m_cbMKit);
    row->addLayout(kitColumn, 1);

    auto *lbParam = new QLabel(tr("Parameter:"), this);
    lbParam->setObjectName(QStringLiteral("lbParam"));
    lbParam->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_cbParam = new QComboBox(this);
    m_cbParam->setObjectName(QStringLiteral("cbParam"));
    auto *paramColumn = new QVBoxLayout();
    paramColumn->addWidget(lbParam);
    paramColumn->addWidget(m_cbParam);
    row->addLayout(paramColumn, 1);

    // Only the three captions are made grey and small; the lists keep the normal font.
    for (QLabel *l : {m_lbTitle, lbMKit, lbParam}) {
        l->setStyleSheet(QStringLiteral("color: rgb(80,80,80);"));
        l->setFont(scopeSourceSmallFont(font()));
    }
    // The parameters are the controller's terms and stay as they are.
    languagechange::follow(this, [this, lbMKit, lbParam] {
        // A stored device is the sign that setupWidget has run and that m_stream holds a real
        // number.
        m_lbTitle->setText(m_device ? tr("Channel %1:").arg(m_stream) : tr("Channel: 0 Source"));
        lbMKit->setText(tr("MotionKit:"));
        lbParam->setText(tr("Parameter:"));
    });
}

// Fills both lists, restores the stored choice and sends it to the device. A null device gives an
// empty kit list, and then nothing is sent.
void ScopeDataSrcCfgWidget::setupWidget(DeviceDelegat *device, int scope, int stream)
{
    m_device = device;
    m_scope = scope;
    m_stream = stream;
    m_lbTitle->setText(tr("Channel %1:").arg(stream));

    m_cbMKit->clear();
    m_kits.clear();
    const QList<MotionKitDescriptor> kits = device ? device->getMotionKits() : QList<MotionKitDescriptor>();
    for (const MotionKitDescriptor &kit : kits) {
        m_cbMKit->addItem(QStringLiteral("Module: %1:%2 / MKit: %3")
                                  .arg(scopeModuleListText(int(kit.module.moduleType)))
                                  .arg(kit.module.moduleIndex)
                                  .arg(kit.mkNr));
        // m_kits runs parallel to the list: entry i of one describes entry i of the other. Sorting
        // or filtering only one of them would send the wrong kit.
        m_kits.append(kit);
    }
    m_cbParam->clear();
    // Relies on the source values being consecutive from sdsNone to sdsMKitOutputValue. The value
    // is kept as item data, so sending does not depend on the position in the list.
    for (int v = sdsNone; v <= sdsMKitOutputValue; ++v)
        m_cbParam->addItem(scopeDataSrcText(v), v);

    // Connected after the lists are filled. Otherwise the first item added would already call the
    // slot and overwrite the stored choice before it is read.
    connect(m_cbMKit, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeDataSrcCfgWidget::cbIndexChanged_SLOT);
    connect(m_cbParam, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeDataSrcCfgWidget::cbIndexChanged_SLOT);

    // Both stored values are read before either list is touched, because selecting a kit runs
    // cbIndexChanged_SLOT, which writes both keys. Scope 1 and stream 2 use the keys
    // scope1_stream2_mkit and scope1_stream2_param.
    const int storedKit = m_settings.value(QStringLiteral("scope%1_stream%2_mkit").arg(scope).arg(stream), 0).toInt();
    // With nothing stored, the streams start on different parameters: stream 1 takes index 1,
    // stream 2 index 2, and stream 6 index 1 again.
    const int storedParam
            = m_settings.value(QStringLiteral("scope%1_stream%2_param").arg(scope).arg(stream), stream % 5).toInt();
    if (m_cbMKit->count() > 0) {
        const int n = m_cbMKit->count();
        // Brings any stored number into the range of the present list, which may be shorter than
        // when it was saved. With 3 kits a stored 7 selects 1. The second addition handles
        // negative numbers, as % keeps the sign in C++: -1 becomes 2.
        m_cbMKit->setCurrentIndex(((storedKit % n) + n) % n);
    }
    m_cbParam->setCurrentIndex(((storedParam % 5) + 5) % 5);
    // Called directly because setCurrentIndex emits nothing when the index is already the current
    // one; without it a stored choice of the first entries would never reach the device.
    cbIndexChanged_SLOT();
}

// Locks the list against the user only; selectMotionKit can still change it from code.
void ScopeDataSrcCfgWidget::setMotionKitSelectable(bool selectable)
{
    m_cbMKit->setEnabled(selectable);
}

// Goes through the list, so a real change is sent and stored just like a choice by the user. A kit
// that is not in the list leaves the selection as it is.
void ScopeDataSrcCfgWidget::selectMotionKit(const MotionKitDescriptor &kit)
{
    for (int i = 0; i < m_kits.size(); ++i) {
        if (m_kits.at(i) == kit) {
            m_cbMKit->setCurrentIndex(i);
            return;
        }
    }
}

// Serves both lists and ignores which one changed: kit and parameter are always sent and stored as
// a pair.
void ScopeDataSrcCfgWidget::cbIndexChanged_SLOT()
{
    const int kitIndex = m_cbMKit->currentIndex();
    // Without a kit there is nothing the controller could sample: nothing is sent or stored.
    if (!m_device || kitIndex < 0 || kitIndex >= m_kits.size())
        return;
    // The device gets the source value from the item data, while the settings get the list index,
    // which is what setupWidget passes to setCurrentIndex.
    const auto source = static_cast<ScopeDataSrc>(m_cbParam->currentData().toInt());
    Q_EMIT m_device->setScopeStreamSrc_SIG(m_scope, m_stream, source, m_kits.at(kitIndex));
    m_settings.setValue(QStringLiteral("scope%1_stream%2_mkit").arg(m_scope).arg(m_stream), kitIndex);
    m_settings.setValue(QStringLiteral("scope%1_stream%2_param").arg(m_scope).arg(m_stream), m_cbParam->currentIndex());
}

// ---------------------------------------------------------------------------------------------
// Channel caption

ScopeChannelInfoWidget::ScopeChannelInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeChannelInfoWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(268, 82);
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    m_frChannelColor = new QFrame(this);
    m_frChannelColor->setObjectName(QStringLiteral("frChannelColor"));
    m_frChannelColor->setFrameShape(QFrame::StyledPanel);
    m_frChannelColor->setFrameShadow(QFrame::Raised);
    m_frChannelColor->setMinimumWidth(10);
    // Neutral colour until setupWidget knows the chart and the channel.
    m_frChannelColor->setStyleSheet(QStringLiteral("QFrame {\n\tbackground-color: gray;\n\tborder-radius : 5px;\n};"));
    m_lbTitle = new QLabel(tr("Channel : 0"), this);
    m_lbTitle->setObjectName(QStringLiteral("lbTitle"));
    top->addWidget(m_frChannelColor);
    top->addWidget(m_lbTitle, 1);
    column->addLayout(top);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    auto *form = new QFormLayout();
    m_lbSigSrcTitle = new QLabel(tr("Signal Source:"), this);
    m_lbSigSrcTitle->setObjectName(QStringLiteral("lbSigSrcTitle"));
    // Example text that stands until setScopeStreamSrc_SLOT brings the first source for this
    // channel.
    m_lbSigSrc = new QLabel(tr("MKit 0, FollowingError"), this);
    m_lbSigSrc->setObjectName(QStringLiteral("lbSigSrc"));
    m_lbSigScaleTitle = new QLabel(tr("Scale:"), this);
    m_lbSigScaleTitle->setObjectName(QStringLiteral("lbSigScaleTitle"));
    m_lbSigScale = new QLabel(tr("0.1 / div"), this);
    m_lbSigScale->setObjectName(QStringLiteral("lbSigScale"));
    form->addRow(m_lbSigSrcTitle, m_lbSigSrc);
    form->addRow(m_lbSigScaleTitle, m_lbSigScale);
    column->addLayout(form);
    // The source names the controller's terms, the same in every language.
    languagechange::follow(this, [this] {
        m_lbTitle->setText(tr("Channel : %1").arg(m_channel));
        m_lbSigSrcTitle->setText(tr("Signal Source:"));
        m_lbSigScaleTitle->setText(tr("Scale:"));
        // m_vPerDiv is empty until the chart reports a scale; until then the example text is shown
        // again in the new language.
        m_lbSigScale->setText(m_vPerDiv ? tr("%1 / div").arg(*m_vPerDiv, 0, 'f', 4) : tr("0.1 / div"));
    });
}

// Works without a chart: the caption then shows the channel number, but colour and scale stay at
// their initial look because no signals are connected.
void ScopeChannelInfoWidget::setupWidget(int channel, ChartScopeWidget *chart, DeviceDelegat *device)
{
    m_channel = channel;
    m_chart = chart;
    m_device = device;
    if (chart)
        setChannelColor(chart->channelColor(channel));
    m_lbTitle->setText(tr("Channel : %1").arg(channel));
    for (QLabel *l : {m_lbSigScaleTitle, m_lbSigSrcTitle})
        l->setStyleSheet(QStringLiteral("color: rgb( 90, 90, 90 );"));
    for (QLabel *l : {m_lbSigScaleTitle, m_lbSigScale, m_lbSigSrcTitle, m_lbSigSrc})
        l->setFont(scopeSourceSmallFont(font()));
    if (chart) {
        connect(chart, &ChartScopeWidget::channelVperDivChanged_SIG, this,
                &ScopeChannelInfoWidget::scopeChannelVperDivChanged_SLOT);
        connect(chart, &ChartScopeWidget::channelEnableChanged_SIG, this,
                &ScopeChannelInfoWidget::scopeChannelEnableChanged_SLOT);
    }
}

// Replaces the whole style sheet, so the rounded border is repeated with each colour. The alpha
// part of the colour is not used.
void ScopeChannelInfoWidget::setChannelColor(const QColor &color)
{
    m_frChannelColor->setStyleSheet(
            QStringLiteral("QFrame { background-color : rgb( %1, %2, %3 );  border-radius : 5px;};")
                    .arg(color.red())
                    .arg(color.green())
                    .arg(color.blue()));
}

void ScopeChannelInfoWidget::scopeChannelVperDivChanged_SLOT(int32_t channelIndex, double vPerDiv)
{
    if (channelIndex != m_channel)
        return;
    // Remembered so that the scale can be written again after a change of language; the label's
    // text alone could not be translated.
    m_vPerDiv = vPerDiv;
    m_lbSigScale->setText(tr("%1 / div").arg(vPerDiv, 0, 'f', 4));
}

void ScopeChannelInfoWidget::scopeChannelEnableChanged_SLOT(int32_t channelIndex, bool enabled)
{
    if (channelIndex != m_channel)
        return;
    // A hidden channel turns grey, and enabling it again fetches its own colour from the chart, so
    // the colour needs no copy here.
    setChannelColor(enabled && m_chart ? m_chart->channelColor(channelIndex) : QColor(160, 160, 164));
}

void ScopeChannelInfoWidget::setScopeStreamSrc_SLOT(int32_t scopeIndex, int32_t streamIndex, ScopeDataSrc src,
                                                    MotionKitDescriptor mkDesc)
{
    // The source report names scope and stream, so captions of other scopes or channels drop it.
    // The stream number is compared with the channel number: stream n feeds channel n. Without a
    // chart there is no scope number to compare, and the report is ignored.
    if (!m_chart || scopeIndex != m_chart->scopeId() || streamIndex != m_channel)
        return;
    // The pieces are the module name, its index in brackets, the kit number and the parameter, for
    // example module 0 and kit 2 as "[0], MKit: 2" between the two names.
    m_lbSigSrc->setText(tr("%1[%2], MKit: %3, %4")
                                .arg(scopeModuleCaption(int(mkDesc.module.moduleType)))
                                .arg(mkDesc.module.moduleIndex)
                                .arg(mkDesc.mkNr)
                                .arg(scopeDataSrcText(int(src))));
}
