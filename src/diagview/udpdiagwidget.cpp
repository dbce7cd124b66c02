/*
 * Shows link statistics in two stages: the device's signals update cached members, and a timer
 * copies these into the labels. The constructor builds the page and gives each value label an
 * object name, by which uiUpdate_SLOT finds it again. setupWidget connects the device and the
 * reset button and loads the current figures into the cache. The timer runs between showEvent and
 * hideEvent, while the cache follows the device whether or not the page is visible.
 */
#include "diagview/udpdiagwidget.h"

#include "device/devicedelegat.h"
#include "diagnostics/diagnosticslog.h"

#include "base/ui/languagechange.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QFrame *sunkenLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Three fixed decimals keep the decimal points of the right-aligned values in line: 0.25 reads
// 0.250 and 12 reads 12.000.
QString replyTimeText(double ms)
{
    return QString::asprintf("%.3f", ms);
}

} // namespace

UdpDiagWidget::UdpDiagWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UdpDiagWidget"));
    resize(627, 470);
    auto *page = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Zerbin/IP Ethernet Connection Diagnostics"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgb(127, 127, 127);"));
    page->addWidget(title);
    page->addWidget(sunkenLine(this));

    // Parenting to the page lets findChild reach the label later. Inside the constructor this
    // lambda hides the method of the same name, which looks a label up instead of creating it.
    auto valueLabel = [this](const char *name) {
        auto *l = new QLabel(QStringLiteral("0"), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto makeForm = [] {
        auto *form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
        return form;
    };

    auto *timesRow = new QHBoxLayout;
    auto *times = makeForm();
    auto *units = new QVBoxLayout;
    // QT_TR_NOOP marks a caption for translation but leaves the source text in place, so tr() can
    // translate it anew at each language change.
    const struct
    {
        const char *name, *caption;
    } timeRows[] = {{"lbMinReplyTime", QT_TR_NOOP("min Reply Time")},
                    {"lbMaxReplyTime", QT_TR_NOOP("max Reply Time")},
                    {"lbAvgReplyTime", QT_TR_NOOP("avg Reply Time")}};
    // The rows' captions, each with the value it names.
    QList<QPair<QLabel *, const char *>> captions;
    for (const auto &r : timeRows) {
        QLabel *value = valueLabel(r.name);
        times->addRow(tr(r.caption), value);
        // addRow creates the caption label itself when given a text; labelForField is the way to
        // get hold of it.
        captions.append({qobject_cast<QLabel *>(times->labelForField(value)), r.caption});
        units->addWidget(new QLabel(QStringLiteral("ms"), this));
    }
    // Takes up the spare height, so the "ms" labels stay at the top next to their values instead
    // of spreading out.
    units->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    timesRow->addLayout(times, 10);
    timesRow->addLayout(units, 2);
    page->addLayout(timesRow);
    page->addWidget(sunkenLine(this));

    auto *countersRow = new QHBoxLayout;
    auto *counters = makeForm();
    const struct
    {
        const char *name, *caption;
    } counterRows[] = {{"lbErrRetryCnt", QT_TR_NOOP("Retry Counter")},
                       {"lbMaxRetriesCnt", QT_TR_NOOP("max Retries Burst")},
                       {"lbErrIncompleteHdrCnt", QT_TR_NOOP("Incomplete Header Errors")},
                       {"lbErrHdrCRC", QT_TR_NOOP("Header CRC Errors")},
                       {"lbErrDataCRCCnt", QT_TR_NOOP("Data CRC Errors")},
                       {"lbErrTrIdCnt", QT_TR_NOOP("TrID Mismatch Errors")},
                       {"lbErrTimeoutCnt", QT_TR_NOOP("Timeout Errors")},
                       {"lbErrDataOrderCnt", QT_TR_NOOP("Data Order Errors")},
                       {"lbErrDataSizeCnt", QT_TR_NOOP("Data Size Errors")}};
    for (const auto &r : counterRows) {
        QLabel *value = valueLabel(r.name);
        counters->addRow(tr(r.caption), value);
        captions.append({qobject_cast<QLabel *>(counters->labelForField(value)), r.caption});
    }
    countersRow->addLayout(counters, 10);
    countersRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 1 is the spacer. Its 2 against the form's 10 repeats the proportions of the times row,
    // so the values of both blocks end at about the same place.
    countersRow->setStretch(1, 2);
    page->addLayout(countersRow);
    page->addWidget(sunkenLine(this));
    page->addItem(new QSpacerItem(606, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_reset = new QPushButton(tr("Reset Stats"), this);
    m_reset->setObjectName(QStringLiteral("btnReset"));
    buttonRow->addWidget(m_reset);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Equal stretch for spacer, button and spacer keeps the button in the middle third.
    buttonRow->setStretch(0, 1);
    buttonRow->setStretch(1, 1);
    buttonRow->setStretch(2, 1);
    page->addLayout(buttonRow);
    page->addItem(new QSpacerItem(606, 148, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Connected here but not started; showEvent does that.
    connect(&m_timer, &QTimer::timeout, this, &UdpDiagWidget::uiUpdate_SLOT);
    // The captured list is a copy, so it remains valid for later calls. The value labels are left
    // out, because the timer rewrites them anyway.
    languagechange::follow(this, [this, title, captions] {
        title->setText(tr("Zerbin/IP Ethernet Connection Diagnostics"));
        for (const auto &[label, caption] : captions) {
            if (label)
                label->setText(tr(caption));
        }
        m_reset->setText(tr("Reset Stats"));
    });
}

// Searches the child widgets by exact name and returns null when none matches. uiUpdate_SLOT uses
// the result unchecked, so a label renamed in the constructor has to be renamed there too.
QLabel *UdpDiagWidget::valueLabel(const char *objectName) const
{
    return findChild<QLabel *>(QString::fromLatin1(objectName));
}

// With a null device nothing is connected or read, and the cached figures stay as they are. Until
// a device is bound, the reset button has no effect either, since its click is connected here.
void UdpDiagWidget::setupWidget(DeviceDelegat *device)
{
    m_device = device;
    if (!device)
        return;
    // Repeated binding to the same device adds no second connection. Qt can detect duplicates for
    // member functions but not for lambdas, which is why each statistic has a slot of its own.
    const auto unique = Qt::UniqueConnection;
    connect(device, &DeviceDelegat::udpMinRplTimeChanged_SIG, this, &UdpDiagWidget::udpMinRplTimeChanged_SLOT, unique);
    connect(device, &DeviceDelegat::udpMaxRplTimeChanged_SIG, this, &UdpDiagWidget::udpMaxRplTimeChanged_SLOT, unique);
    connect(device, &DeviceDelegat::udpAvgRplTimeChanged_SIG, this, &UdpDiagWidget::udpAvgRplTimeChanged_SLOT, unique);
    connect(device, &DeviceDelegat::udpMaxRetriesCntChanged_SIG, this, &UdpDiagWidget::udpMaxRetriesCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrRetryCntChanged_SIG, this, &UdpDiagWidget::udpErrRetryCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrIncompleteHdrCntChanged_SIG, this,
            &UdpDiagWidget::udpErrIncompleteHdrCntChanged_SLOT, unique);
    connect(device, &DeviceDelegat::udpErrHdrCRCCntChanged_SIG, this, &UdpDiagWidget::udpErrHdrCRCCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrDataCRCCntChanged_SIG, this, &UdpDiagWidget::udpErrDataCRCCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrTrIdMismatchCntChanged_SIG, this,
            &UdpDiagWidget::udpErrTrIdMismatchCntChanged_SLOT, unique);
    connect(device, &DeviceDelegat::udpErrTimeoutCntChanged_SIG, this, &UdpDiagWidget::udpErrTimeoutCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrDataOrderCntChanged_SIG, this, &UdpDiagWidget::udpErrDataOrderCntChanged_SLOT,
            unique);
    connect(device, &DeviceDelegat::udpErrDataSizeCntChanged_SIG, this, &UdpDiagWidget::udpErrDataSizeCntChanged_SLOT,
            unique);
    // Signal to signal: the page's request is passed on as the device's own signal, with no slot
    // in between.
    connect(this, &UdpDiagWidget::resetUdpStats_SIG, device, &DeviceDelegat::udpDiagReset_SIG, unique);
    // Unique too: a second binding must not make one click send two requests.
    connect(m_reset, &QPushButton::clicked, this, &UdpDiagWidget::btnResetClicked_SLOT, unique);

    // Read after connecting, so that a change announced between the two steps is not missed. The
    // labels are not touched here; they follow at the next timer tick.
    m_minRpl = device->getUdpMinRplTime();
    m_maxRpl = device->getUdpMaxRplTime();
    m_avgRpl = device->getUdpAvgRplTime();
    m_maxRetries = uint32_t(device->getUdpMaxRetriesCnt());
    // Fetched once as a single set, from which the eight error counters are taken. The longest
    // retry burst is not among the fields used and has its own getter above.
    const UdpErrCounters err = device->getUdpClientErr();
    m_retry = err.errRetryCnt;
    m_incompleteHdr = err.errIncompleteHdrCnt;
    m_hdrCrc = err.errHdrCRCCnt;
    m_dataCrc = err.errDataCRCCnt;
    m_trId = err.errTrIdMismatchCnt;
    m_timeout = err.errTimeoutCnt;
    m_dataOrder = err.errDataOrderCnt;
    m_dataSize = err.errDataSizeCnt;
    qCDebug(lcDiagnostics) << Q_FUNC_INFO << "UdpDiagWidget connected!";
}

// Like the slots that follow, this one just stores the figure. However many reports arrive between
// two ticks, each label is written once, with the latest value.
void UdpDiagWidget::udpMinRplTimeChanged_SLOT(double ms)
{
    m_minRpl = ms;
}
void UdpDiagWidget::udpMaxRplTimeChanged_SLOT(double ms)
{
    m_maxRpl = ms;
}
void UdpDiagWidget::udpAvgRplTimeChanged_SLOT(double ms)
{
    m_avgRpl = ms;
}
// Counts arrive as absolute values and replace the cached one; nothing is added up here.
void UdpDiagWidget::udpMaxRetriesCntChanged_SLOT(uint32_t count)
{
    m_maxRetries = count;
}
void UdpDiagWidget::udpErrRetryCntChanged_SLOT(uint32_t count)
{
    m_retry = count;
}
void UdpDiagWidget::udpErrIncompleteHdrCntChanged_SLOT(uint32_t count)
{
    m_incompleteHdr = count;
}
void UdpDiagWidget::udpErrHdrCRCCntChanged_SLOT(uint32_t count)
{
    m_hdrCrc = count;
}
void UdpDiagWidget::udpErrDataCRCCntChanged_SLOT(uint32_t count)
{
    m_dataCrc = count;
}
void UdpDiagWidget::udpErrTrIdMismatchCntChanged_SLOT(uint32_t count)
{
    m_trId = count;
}
void UdpDiagWidget::udpErrTimeoutCntChanged_SLOT(uint32_t count)
{
    m_timeout = count;
}
void UdpDiagWidget::udpErrDataOrderCntChanged_SLOT(uint32_t count)
{
    m_dataOrder = count;
}
void UdpDiagWidget::udpErrDataSizeCntChanged_SLOT(uint32_t count)
{
    m_dataSize = count;
}

// Runs at each timer tick and writes every label, changed or not, from the cache; the device
// itself is not queried.
void UdpDiagWidget::uiUpdate_SLOT()
{
    valueLabel("lbMinReplyTime")->setText(replyTimeText(m_minRpl));
    valueLabel("lbMaxReplyTime")->setText(replyTimeText(m_maxRpl));
    valueLabel("lbAvgReplyTime")->setText(replyTimeText(m_avgRpl));
    // Pairs label names with cached values. The order is free, but each name has to equal the one
    // given in the constructor, including "lbErrHdrCRC", which lacks the "Cnt" ending of the other
    // counters.
    const struct
    {
        const char *name;
        uint32_t value;
    } counters[] = {{"lbMaxRetriesCnt", m_maxRetries},
                    {"lbErrRetryCnt", m_retry},
                    {"lbErrIncompleteHdrCnt", m_incompleteHdr},
                    {"lbErrHdrCRC", m_hdrCrc},
                    {"lbErrDataCRCCnt", m_dataCrc},
                    {"lbErrTrIdCnt", m_trId},
                    {"lbErrTimeoutCnt", m_timeout},
                    {"lbErrDataOrderCnt", m_dataOrder},
                    {"lbErrDataSizeCnt", m_dataSize}};
    for (const auto &c : counters)
        valueLabel(c.name)->setText(QString::number(c.value));
}

// Asks for the reset and leaves the cache alone: the labels keep the old figures until the device
// announces new ones.
void UdpDiagWidget::btnResetClicked_SLOT()
{
    Q_EMIT resetUdpStats_SIG();
}

// The first refresh comes 250 ms after the page appears; until then the labels show what was last
// written, or the initial "0".
void UdpDiagWidget::showEvent(QShowEvent *event)
{
    m_timer.start(250);
    QWidget::showEvent(event);
}

// Stops the label writes alone. The slots go on caching, so the first tick after the page is shown
// again has the current figures.
void UdpDiagWidget::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
