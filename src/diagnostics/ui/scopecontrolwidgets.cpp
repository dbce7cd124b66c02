/*
 * Builds the channel, horizontal and trigger panels of the oscilloscope and ties them to a chart.
 * A constructor only lays out the controls; setupWidget then stores the chart, fills the lists and
 * makes the connections, so a panel has no effect on a chart before that call. From there data
 * runs in a circle: a control's slot passes the user's value to the chart, and the chart's signal
 * comes back to a slot that shows the setting in force. Each panel also hands
 * languagechange::follow a function that writes its translated texts again, worded by whether a
 * chart is set.
 */
#include "diagnostics/ui/scopecontrolwidgets.h"

#include "diagnostics/ui/pidtuninglog.h"
#include "diagnostics/ui/scopechartwidget.h"

#include "base/ui/languagechange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The two lamp sheets differ in the background colour alone. A style sheet is replaced as a whole,
// so border and radius have to be repeated in both or the lamp would change shape with its state.
const char kLampRed[] = "QFrame {\n\tbackground-color: red;\n\tborder: 1px;\n\tborder-radius: 4px;\n};";
const char kLampGreen[] = "QFrame {\n\tbackground-color: green;\n\tborder: 1px;\n\tborder-radius: 4px;\n};";

// The parent owns the line. The caller still has to put it into a layout.
QFrame *separatorLine(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Constructing the layout with the owner installs it there, so a panel may call this once. The
// left and right margins stay those of the style; top and bottom are cut to 2 and 5 pixels to keep
// the panel low.
QHBoxLayout *panelLayout(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    const QMargins m = row->contentsMargins();
    row->setContentsMargins(m.left(), 2, m.right(), 5);
    return row;
}

// The column has no parent yet: the caller adds its control below the caption and then hands the
// column to a row with addLayout, which takes ownership.
QVBoxLayout *captionColumn(QLabel *caption)
{
    auto *column = new QVBoxLayout();
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return column;
}

// Scales to 80 percent, so 10 pt becomes 8 pt. A font sized in pixels reports a point size of -1
// and is returned unchanged, as a negative size must not be set.
QFont smallerFont(const QFont &base)
{
    QFont f = base;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.8);
    return f;
}

// The first entry whose value lies within 1e-4 of v, or -1.
int entryNear(const QComboBox *list, double v)
{
    // The tolerance is there because a value computed back from the chart's own units may differ
    // in the last digits from the one in the list: 0.2000001 still finds the entry 0.2, while 0.3
    // finds neither 0.2 nor 0.5.
    for (int i = 0; i < list->count(); ++i) {
        if (std::fabs(list->itemData(i).toDouble() - v) < 1e-4)
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Channel panel

ScopeChannelCfgWidget::ScopeChannelCfgWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeChannelCfgWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(549, 68);
    auto *row = panelLayout(this);
    m_cbOnOff = new QCheckBox(tr("On/Off"), this);
    m_cbOnOff->setObjectName(QStringLiteral("cbOnOff"));
    row->addWidget(m_cbOnOff);
    row->addWidget(separatorLine(this, QStringLiteral("line_2")));

    m_lbVPos = new QLabel(tr("Position"), this);
    m_lbVPos->setObjectName(QStringLiteral("lbVPos"));
    QVBoxLayout *posColumn = captionColumn(m_lbVPos);
    auto *posRow = new QHBoxLayout();
    m_slVPosition = new QSlider(Qt::Horizontal, this);
    m_slVPosition->setObjectName(QStringLiteral("slVPosition"));
    // The slider counts whole percent, and its value goes to the chart without conversion.
    m_slVPosition->setRange(-100, 100);
    m_btnVPosReset = new QPushButton(tr("Rst"), this);
    m_btnVPosReset->setObjectName(QStringLiteral("btnVPosReset"));
    // A new slider stands at 0, so there is nothing to reset until the chart reports another
    // position.
    m_btnVPosReset->setEnabled(false);
    posRow->addWidget(m_slVPosition, 1);
    posRow->addWidget(m_btnVPosReset);
    posColumn->addLayout(posRow);
    row->addLayout(posColumn, 1);
    row->addWidget(separatorLine(this, QStringLiteral("line")));

    auto *lbValPerDiv = new QLabel(tr("Val / Div"), this);
    lbValPerDiv->setObjectName(QStringLiteral("lbValPerDiv"));
    QVBoxLayout *divColumn = captionColumn(lbValPerDiv);
    m_cbValPerDiv = new QComboBox(this);
    m_cbValPerDiv->setObjectName(QStringLiteral("cbValPerDiv"));
    divColumn->addWidget(m_cbValPerDiv);
    row->addLayout(divColumn);
    m_cbValPerDiv->clear();
    // Before setupWidget there is no channel number to show, hence the neutral texts. Texts set
    // anywhere else in this class have to be repeated here, or they would stay in the old language
    // after a change.
    languagechange::follow(this, [this, lbValPerDiv] {
        const bool setUp = m_chart != nullptr;
        m_cbOnOff->setText(setUp ? tr("Ch%1 On").arg(m_channel) : tr("On/Off"));
        m_lbVPos->setText(setUp ? tr("Channel %1 Vertical Position").arg(m_channel) : tr("Position"));
        m_btnVPosReset->setText(tr("Rst"));
        lbValPerDiv->setText(tr("Val / Div"));
    });
}

// Binds the panel to one channel. The chart must not be null, and one call per panel is expected,
// since each call adds connections and list entries.
void ScopeChannelCfgWidget::setupWidget(ChartScopeWidget *chart, int channel)
{
    m_chart = chart;
    m_channel = channel;
    // valueChanged also fires when code moves the slider. The reset button relies on that, and
    // channelVPosChanged_SLOT has to block it.
    connect(m_slVPosition, &QSlider::valueChanged, this, &ScopeChannelCfgWidget::slVPosValChanged_SLOT);
    connect(m_cbValPerDiv, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeChannelCfgWidget::cbValPerDivChanged_SLOT);
    // clicked comes from the user's action only and not from setChecked, unlike the change signals
    // of the slider and the list.
    connect(m_cbOnOff, &QCheckBox::clicked, this, &ScopeChannelCfgWidget::cbOnOffClicked_SLOT);
    connect(m_btnVPosReset, &QPushButton::clicked, this, &ScopeChannelCfgWidget::btnVPosResetClicked_SLOT);
    connect(chart, &ChartScopeWidget::channelEnableChanged_SIG, this,
            &ScopeChannelCfgWidget::channelEnableChanged_SLOT);
    connect(chart, &ChartScopeWidget::channelVperDivChanged_SIG, this,
            &ScopeChannelCfgWidget::channelVperDivChanged_SLOT);
    connect(chart, &ChartScopeWidget::channelVPositionChanged_SIG, this,
            &ScopeChannelCfgWidget::channelVPosChanged_SLOT);
    // Has to follow the connects above: a state sent earlier would reach no slot of this panel.
    chart->emitCurrentState();

    m_lbVPos->setFont(smallerFont(font()));
    m_cbOnOff->setFont(smallerFont(font()));
    m_lbVPos->setText(tr("Channel %1 Vertical Position").arg(channel));
    m_cbOnOff->setText(tr("Ch%1 On").arg(channel));

    // Five decades times 1, 2 and 5 give fifteen steps in rising order, from 0.01 to 500.
    const double decades[] = {0.01, 0.1, 1.0, 10.0, 100.0};
    const int multipliers[] = {1, 2, 5};
    for (int d = 0; d < 5; ++d) {
        for (int m : multipliers) {
            const double v = decades[d] * m;
            // The text gets just the decimals its decade needs: 2 for 0.01 to 0.05, 1 for 0.1 to
            // 0.5, and none from 1 upwards, where qMax stops the count from going negative. The
            // number itself travels as item data, so nothing has to be parsed back from the text.
            m_cbValPerDiv->addItem(QString::number(v, 'f', qMax(0, 2 - d)), v);
        }
    }
}

void ScopeChannelCfgWidget::slVPosValChanged_SLOT(int value)
{
    if (m_chart)
        m_chart->setChannelVPos_SLOT(m_channel, value);
}

// The index is -1 when the list has no selection, for example after it was cleared; there is no
// value to send then.
void ScopeChannelCfgWidget::cbValPerDivChanged_SLOT(int index)
{
    if (m_chart && index >= 0)
        m_chart->setChannelVperDiv_SLOT(m_channel, m_cbValPerDiv->itemData(index).toDouble());
}

void ScopeChannelCfgWidget::cbOnOffClicked_SLOT(bool checked)
{
    if (m_chart)
        m_chart->setChannelVisible_SLOT(m_channel, checked);
}

// Moves the slider with its signals on, so the zero takes the same way to the chart as a drag by
// the user. The button is disabled later, when the chart reports the position 0 to
// channelVPosChanged_SLOT.
void ScopeChannelCfgWidget::btnVPosResetClicked_SLOT()
{
    m_slVPosition->setValue(0);
}

// The chart's signals carry the channel number and reach the panels of all channels, so each panel
// drops what is not its own.
void ScopeChannelCfgWidget::channelEnableChanged_SLOT(int32_t channelIndex, bool enabled)
{
    if (channelIndex != m_channel)
        return;
    const QSignalBlocker block(m_cbOnOff);
    m_cbOnOff->setChecked(enabled);
}

void ScopeChannelCfgWidget::channelVperDivChanged_SLOT(int32_t channelIndex, double vPerDiv)
{
    if (channelIndex != m_channel)
        return;
    // A value that is not in the list leaves the old selection standing; 0.3 reported after 0.2
    // still shows 0.2.
    const int i = entryNear(m_cbValPerDiv, vPerDiv);
    if (i < 0)
        return;
    const QSignalBlocker block(m_cbValPerDiv);
    m_cbValPerDiv->setCurrentIndex(i);
}

void ScopeChannelCfgWidget::channelVPosChanged_SLOT(int32_t channelIndex, double vPosPercent)
{
    if (channelIndex != m_channel)
        return;
    {
        // The blocker lives only in this inner scope. Without it the rounded slider value would go
        // back to the chart and replace the exact one: 12.4 is shown as 12 and would then be set
        // as 12.
        const QSignalBlocker block(m_slVPosition);
        m_slVPosition->setValue(int(std::rint(vPosPercent)));
    }
    // Tests the reported value and not the rounded slider position, so a small offset such as 0.4
    // percent also counts as moved.
    m_btnVPosReset->setEnabled(vPosPercent != 0.0);
}

// ---------------------------------------------------------------------------------------------
// Horizontal panel

ScopeHorizontalCfgWidget::ScopeHorizontalCfgWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeHorizontalCfgWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(335, 68);
    auto *row = panelLayout(this);
    m_lbPosition = new QLabel(tr("Position"), this);
    m_lbPosition->setObjectName(QStringLiteral("lbPosition"));
    QVBoxLayout *posColumn = captionColumn(m_lbPosition);
    auto *posRow = new QHBoxLayout();
    m_slHPosition = new QSlider(Qt::Horizontal, this);
    m_slHPosition->setObjectName(QStringLiteral("slHPosition"));
    m_slHPosition->setRange(-100, 100);
    m_btnReset = new QPushButton(tr("Rst"), this);
    m_btnReset->setObjectName(QStringLiteral("btnReset"));
    m_btnReset->setEnabled(false);
    posRow->addWidget(m_slHPosition, 1);
    posRow->addWidget(m_btnReset);
    posColumn->addLayout(posRow);
    row->addLayout(posColumn, 1);
    row->addWidget(separatorLine(this, QStringLiteral("line")));
    auto *lbTimeBase = new QLabel(tr("Time t / Div"), this);
    lbTimeBase->setObjectName(QStringLiteral("lbTimeBase"));
    QVBoxLayout *tbColumn = captionColumn(lbTimeBase);
    m_cbTimeBase = new QComboBox(this);
    m_cbTimeBase->setObjectName(QStringLiteral("cbTimeBase"));
    tbColumn->addWidget(m_cbTimeBase);
    row->addLayout(tbColumn);
    // The time base entries are plain numbers and need no translation, so only the captions and
    // the button are written again.
    languagechange::follow(this, [this, lbTimeBase] {
        m_lbPosition->setText(m_chart ? tr("Horizontal Position") : tr("Position"));
        m_btnReset->setText(tr("Rst"));
        lbTimeBase->setText(tr("Time t / Div"));
    });
}

// A null chart or a second call is ignored without a message, so the connections exist once. The
// chart must already be set up, because the time base list is computed from its points, sample
// frequency and divisions.
void ScopeHorizontalCfgWidget::setupWidget(ChartScopeWidget *chart)
{
    if (m_chart || !chart)
        return;
    m_chart = chart;
    // Needs m_chart, so it comes after the assignment, and it runs before the connects: the first
    // item added to an empty list becomes current, and that change must not reach the chart as a
    // choice of the user.
    fillTimeBaseList();
    connect(m_slHPosition, &QSlider::valueChanged, this, &ScopeHorizontalCfgWidget::slHPosValueChanged_SLOT);
    connect(m_btnReset, &QPushButton::clicked, this, &ScopeHorizontalCfgWidget::btnPosResetClicked_SLOT);
    connect(m_cbTimeBase, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeHorizontalCfgWidget::cbTimeBaseChanged_SLOT);
    connect(this, &ScopeHorizontalCfgWidget::setHPositionPercent_SIG, chart,
            &ChartScopeWidget::setHPositionPercent_SLOT);
    connect(this, &ScopeHorizontalCfgWidget::setTimeBase_SIG, chart, &ChartScopeWidget::setTimeBase_SLOT);
    connect(chart, &ChartScopeWidget::horizontalPosChanged_SIG, this,
            &ScopeHorizontalCfgWidget::horizontalPosChanged_SLOT);
    connect(chart, &ChartScopeWidget::timeBaseChanged_SIG, this, &ScopeHorizontalCfgWidget::timeBaseChanged_SLOT);
    m_lbPosition->setFont(smallerFont(font()));
    m_lbPosition->setText(tr("Horizontal Position"));
}

void ScopeHorizontalCfgWidget::fillTimeBaseList()
{
    m_cbTimeBase->clear();
    m_timeBaseEntries.clear();
    // Time per division when each point on the screen is one sample. With 1000 points at 1000 Hz
    // and 10 divisions a screen lasts 1 s and the base is 0.1 s.
    const double base = double(m_chart->points()) / m_chart->sampleFreq() / m_chart->hDivisions();
    // The decades form the outer loop, so the nine entries rise: a base of 0.1 s gives 0.1, 0.2,
    // 0.5, 1, 2, 5, 10, 20 and 50 s.
    for (double d : {1.0, 10.0, 100.0}) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double seconds = base * m * d;
            // The count is read before the item is added and is therefore the index the item is
            // about to get. Swapping this line with the next would shift each pair by one.
            m_timeBaseEntries.append(qMakePair(m_cbTimeBase->count(), seconds));
            // The text is rounded to four decimals, while the item data keeps the full value for
            // the comparison in entryNear.
            m_cbTimeBase->addItem(QString::number(seconds, 'f', 4), seconds);
        }
    }
}

void ScopeHorizontalCfgWidget::slHPosValueChanged_SLOT(int value)
{
    Q_EMIT setHPositionPercent_SIG(value);
}

void ScopeHorizontalCfgWidget::btnPosResetClicked_SLOT()
{
    m_slHPosition->setValue(0);
}

// Looks the seconds up by list index. An index of -1 matches no pair, so an empty selection sends
// nothing.
void ScopeHorizontalCfgWidget::cbTimeBaseChanged_SLOT(int index)
{
    for (const auto &entry : qAsConst(m_timeBaseEntries)) {
        if (entry.first == index) {
            Q_EMIT setTimeBase_SIG(entry.second);
            return;
        }
    }
}

// Same pattern as for the vertical position: the slider shows whole percent without sending them
// back, and the button follows the unrounded value.
void ScopeHorizontalCfgWidget::horizontalPosChanged_SLOT(double hPosPercent)
{
    {
        const QSignalBlocker block(m_slHPosition);
        m_slHPosition->setValue(int(std::rint(hPosPercent)));
    }
    m_btnReset->setEnabled(hPosPercent != 0.0);
}

void ScopeHorizontalCfgWidget::timeBaseChanged_SLOT(double tPerDiv)
{
    // A time base outside the nine steps keeps the former selection.
    const int i = entryNear(m_cbTimeBase, tPerDiv);
    if (i < 0)
        return;
    const QSignalBlocker block(m_cbTimeBase);
    m_cbTimeBase->setCurrentIndex(i);
}

// ---------------------------------------------------------------------------------------------
// Trigger panel

ScopeTriggerCfgWidget::ScopeTriggerCfgWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScopeTriggerCfgWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(597, 57);
    auto *row = panelLayout(this);
    m_frTrigStatus = new QFrame(this);
    m_frTrigStatus->setObjectName(QStringLiteral("frTrigStatus"));
    m_frTrigStatus->setFrameShape(QFrame::StyledPanel);
    m_frTrigStatus->setFrameShadow(QFrame::Raised);
    m_frTrigStatus->setMinimumSize(8, 0);
    m_frTrigStatus->setFixedWidth(8);
    // Red means not triggered, the state shown until the chart reports a status.
    m_frTrigStatus->setStyleSheet(QString::fromLatin1(kLampRed));
    row->addWidget(m_frTrigStatus);
    row->addWidget(separatorLine(this, QStringLiteral("line_5")));

    m_lbTriggerVal = new QLabel(tr("Trigger Value: 0.000"), this);
    m_lbTriggerVal->setObjectName(QStringLiteral("lbTriggerVal"));
    QVBoxLayout *valueColumn = captionColumn(m_lbTriggerVal);
    m_slTriggerVal = new QSlider(Qt::Horizontal, this);
    m_slTriggerVal->setObjectName(QStringLiteral("slTriggerVal"));
    m_slTriggerVal->setRange(-100, 100);
    valueColumn->addWidget(m_slTriggerVal);
    row->addLayout(valueColumn, 1);

    // One row of the table describes a separator, a caption and a list. The last field is the
    // address of the member that receives the new list, so the three members are set inside the
    // loop and are null before it.
    struct Column
    {
        const char *line;
        const char *label;
        const char *text;
        const char *list;
        QComboBox **box;
    };
    const Column columns[] = {
            {"line", "lbTrigChannel", "Trigger Channel", "cbTrigChannel", &m_cbTrigChannel},
            {"line_2", "lbTrigType", "Trigger Type", "cbTrigType", &m_cbTrigType},
            {"line_3", "lbTrigMode", "Trigger Mode", "cbTrigMode", &m_cbTrigMode},
    };
    for (const Column &c : columns) {
        row->addWidget(separatorLine(this, QString::fromLatin1(c.line)));
        auto *caption = new QLabel(QString::fromLatin1(c.text), this);
        caption->setObjectName(QString::fromLatin1(c.label));
        QVBoxLayout *column = captionColumn(caption);
        *c.box = new QComboBox(this);
        (*c.box)->setObjectName(QString::fromLatin1(c.list));
        column->addWidget(*c.box);
        row->addLayout(column);
    }
    row->addWidget(separatorLine(this, QStringLiteral("line_4")));
    auto *buttons = new QVBoxLayout();
    m_btnTrigStart = new QPushButton(tr("Start"), this);
    m_btnTrigStart->setObjectName(QStringLiteral("btnTrigStart"));
    m_btnTrigForce = new QPushButton(tr("Force"), this);
    m_btnTrigForce->setObjectName(QStringLiteral("btnTrigForce"));
    buttons->addWidget(m_btnTrigStart);
    buttons->addWidget(m_btnTrigForce);
    row->addLayout(buttons);
    // The lists are empty until setupWidget, so the loops do nothing before that. setItemText
    // changes the text in place and leaves the selection alone; filling the lists anew would
    // change the current index and send it to the chart.
    languagechange::follow(this, [this] {
        m_lbTriggerVal->setText(tr("Trigger Value: %1").arg(m_shownTriggerValue, 0, 'f', m_chart ? 4 : 3));
        m_btnTrigStart->setText(tr("Start"));
        m_btnTrigForce->setText(tr("Force"));
        for (int i = 0; i < m_cbTrigChannel->count(); ++i)
            m_cbTrigChannel->setItemText(i, tr("Channel: %1").arg(i));
        // The order must be the one used in setupWidget, and the same holds for the edge types
        // below, because the position of an entry is what gets sent as the enum value.
        const QString modes[] = {tr("One Shot"), tr("Auto"), tr("Normal")};
        for (int i = 0; i < m_cbTrigMode->count() && i < 3; ++i)
            m_cbTrigMode->setItemText(i, modes[i]);
        const QString types[] = {tr("Rising Edge"), tr("Falling Edge")};
        for (int i = 0; i < m_cbTrigType->count() && i < 2; ++i)
            m_cbTrigType->setItemText(i, types[i]);
    });
}

// Unlike the horizontal panel, a second call is logged as critical; the first chart stays bound. A
// null chart is ignored and leaves the panel free for a later call.
void ScopeTriggerCfgWidget::setupWidget(ChartScopeWidget *chart)
{
    if (m_chart) {
        qCCritical(lcPidTuning) << Q_FUNC_INFO << "ERROR! Setup already done!";
        return;
    }
    if (!chart)
        return;
    m_chart = chart;
    m_cbTrigChannel->clear();
    // One entry per channel in order, so the list index is the channel number. The three lists are
    // filled before the connects, which keeps the automatic selection of the first entry from
    // changing the trigger.
    for (int i = 0; i < chart->channelsCount(); ++i)
        m_cbTrigChannel->addItem(tr("Channel: %1").arg(i));
    m_cbTrigMode->clear();
    m_cbTrigMode->addItems({tr("One Shot"), tr("Auto"), tr("Normal")});
    m_cbTrigType->clear();
    m_cbTrigType->addItems({tr("Rising Edge"), tr("Falling Edge")});

    connect(m_slTriggerVal, &QSlider::valueChanged, this, &ScopeTriggerCfgWidget::slTrigValueChanged_SLOT);
    connect(m_cbTrigChannel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeTriggerCfgWidget::cbTrigChannelChanged_SLOT);
    connect(m_cbTrigMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeTriggerCfgWidget::cbTrigModeChanged_SLOT);
    connect(m_cbTrigType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ScopeTriggerCfgWidget::cbTrigTypeChanged_SLOT);
    connect(m_btnTrigStart, &QPushButton::clicked, this, &ScopeTriggerCfgWidget::btnTrigStartClicked_SLOT);
    connect(m_btnTrigForce, &QPushButton::clicked, this, &ScopeTriggerCfgWidget::btnTrigForceClicked_SLOT);

    connect(chart, &ChartScopeWidget::triggerStateChanged_SIG, this, &ScopeTriggerCfgWidget::triggerStateChanged_SLOT);
    connect(chart, &ChartScopeWidget::triggerChannelChanged_SIG, this,
            &ScopeTriggerCfgWidget::triggerChannelChanged_SLOT);
    connect(chart, &ChartScopeWidget::triggerModeChanged_SIG, this, &ScopeTriggerCfgWidget::triggerModeChanged_SLOT);
    connect(chart, &ChartScopeWidget::triggerTypeChanged_SIG, this, &ScopeTriggerCfgWidget::triggerTypeChanged_SLOT);
    connect(chart, &ChartScopeWidget::triggerStatusChanged_SIG, this,
            &ScopeTriggerCfgWidget::triggerStatusChanged_SLOT);
    connect(chart, &ChartScopeWidget::triggerValueChanged_SIG, this, &ScopeTriggerCfgWidget::triggerValueChanged_SLOT);

    connect(this, &ScopeTriggerCfgWidget::setTrigValue_SIG, chart, &ChartScopeWidget::setTriggerValue_SLOT);
    connect(this, &ScopeTriggerCfgWidget::setTrigChannel_SIG, chart, &ChartScopeWidget::setTriggerChannel_SLOT);
    connect(this, &ScopeTriggerCfgWidget::setTrigType_SIG, chart, &ChartScopeWidget::setTriggerType_SLOT);
    connect(this, &ScopeTriggerCfgWidget::setTrigMode_SIG, chart, &ChartScopeWidget::setTriggerMode_SLOT);
    connect(this, &ScopeTriggerCfgWidget::trigStart_SIG, chart, &ChartScopeWidget::startTrigger_SLOT);
    connect(this, &ScopeTriggerCfgWidget::trigForce_SIG, chart, &ChartScopeWidget::forceTrigger_SLOT);
    // Last, when both directions are connected: it replaces the default selections by the chart's
    // real settings. The slots it reaches block their lists, so nothing is sent back.
    chart->emitCurrentState();
}

// Computed at each call and not stored, because both the trigger channel and its value per
// division can change at run time. With 8 divisions and 0.5 per division the result is 8 * 0.5 *
// 0.5 = 2.0.
double ScopeTriggerCfgWidget::fullScale() const
{
    if (!m_chart)
        return 1.0;
    return m_chart->vDivisions() * 0.5 * m_chart->channelVperDiv(m_chart->triggerChannel());
}

void ScopeTriggerCfgWidget::slTrigValueChanged_SLOT(int value)
{
    // The slider position is a percentage of full scale: at a full scale of 2.0, position 50 gives
    // the level 1.0 and -25 gives -0.5.
    const double level = value / 100.0 * fullScale();
    m_shownTriggerValue = level;
    m_lbTriggerVal->setText(tr("Trigger Value: %1").arg(level, 0, 'f', 4));
    Q_EMIT setTrigValue_SIG(level);
}

void ScopeTriggerCfgWidget::cbTrigModeChanged_SLOT(int index)
{
    // The mode goes out before the start request, so the trigger is started in the mode just
    // chosen.
    Q_EMIT setTrigMode_SIG(static_cast<ScopeTrigger::ScopeTriggerMode>(index));
    // Auto and Normal start running as soon as they are chosen. One Shot waits for the Start
    // button.
    if (index == ScopeTrigger::Auto || index == ScopeTrigger::Normal)
        Q_EMIT trigStart_SIG();
}

void ScopeTriggerCfgWidget::cbTrigTypeChanged_SLOT(int index)
{
    Q_EMIT setTrigType_SIG(static_cast<ScopeTrigger::ScopeTriggerType>(index));
}

void ScopeTriggerCfgWidget::cbTrigChannelChanged_SLOT(int index)
{
    Q_EMIT setTrigChannel_SIG(index);
}

void ScopeTriggerCfgWidget::btnTrigStartClicked_SLOT()
{
    Q_EMIT trigStart_SIG();
}

void ScopeTriggerCfgWidget::btnTrigForceClicked_SLOT()
{
    Q_EMIT trigForce_SIG();
}

void ScopeTriggerCfgWidget::triggerStateChanged_SLOT(ScopeTrigger::ScopeTriggerState state)
{
    // Start can be pressed only while the trigger is stopped; in the other states the button is
    // greyed out.
    m_btnTrigStart->setEnabled(state == ScopeTrigger::Stopped);
}

void ScopeTriggerCfgWidget::triggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType type)
{
    const QSignalBlocker block(m_cbTrigType);
    m_cbTrigType->setCurrentIndex(int(type));
}

void ScopeTriggerCfgWidget::triggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode mode)
{
    // Here the blocker does more than avoid an echo: cbTrigModeChanged_SLOT would also request a
    // start for Auto and Normal, so merely showing the mode would set the trigger running.
    const QSignalBlocker block(m_cbTrigMode);
    m_cbTrigMode->setCurrentIndex(int(mode));
}

void ScopeTriggerCfgWidget::triggerChannelChanged_SLOT(int32_t trigChannelIndex)
{
    const QSignalBlocker block(m_cbTrigChannel);
    m_cbTrigChannel->setCurrentIndex(trigChannelIndex);
}

void ScopeTriggerCfgWidget::triggerStatusChanged_SLOT(bool trigged)
{
    m_frTrigStatus->setStyleSheet(QString::fromLatin1(trigged ? kLampGreen : kLampRed));
}

// The reverse of slTrigValueChanged_SLOT, from a level to a slider position.
void ScopeTriggerCfgWidget::triggerValueChanged_SLOT(float trigValue)
{
    const double full = fullScale();
    // A full scale of zero or one that is not finite gives no usable position. The slider then
    // stays where it is, while the label still shows the new level.
    if (full != 0.0 && std::isfinite(full)) {
        // With a full scale of 2.0 the level 0.75 is 37.5 percent and the slider goes to 38.
        // Unblocked, it would send 0.76 back and overwrite the exact level.
        const double pos = std::rint(double(trigValue) / full * 100.0);
        const QSignalBlocker block(m_slTriggerVal);
        // Bounded before the cast, since converting a double too large for an int is undefined.
        // The slider itself then limits the value to its range of -100 to 100.
        m_slTriggerVal->setValue(int(qBound(-1000.0, pos, 1000.0)));
    }
    // Kept apart from the slider, whose whole percent could not give back the exact level when the
    // label is written in another language.
    m_shownTriggerValue = double(trigValue);
    m_lbTriggerVal->setText(tr("Trigger Value: %1").arg(double(trigValue), 0, 'f', 4));
}
