#include "link/ui/hnlogreceiver.h"

#include "base/ui/languagechange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(true);
    return c;
}

} // namespace

HNLogReceiver::HNLogReceiver(QWidget *parent, quint16 peerPort)
    : QGroupBox(parent), m_receiver(new LogReceiver(peerPort))
{
    setObjectName(QStringLiteral("HNLogReceiver"));
    setWindowTitle(tr("GroupBox"));
    setTitle(tr("Halvern Device Log Receiver"));
    resize(704, 628);

    m_btnDiscover = button(this, "btnDiscover", tr("Discover"));
    m_cbSelHost = new QComboBox(this);
    m_cbSelHost->setObjectName(QStringLiteral("cbSelHost"));
    m_cbSelHost->setMinimumWidth(160);
    m_cbSelHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_btnStart = button(this, "btnStart", tr("Start"));
    m_btnStop = button(this, "btnStop", tr("Stop"));
    auto *types = new QGroupBox(tr("Message Types:"), this);
    types->setObjectName(QStringLiteral("gbMsgTypes"));
    m_cbLogInfo = checkBox(types, "cbLogInfo", tr("Info"));
    m_cbLogWarn = checkBox(types, "cbLogWarn", tr("Warning"));
    m_cbLogErr = checkBox(types, "cbLogErr", tr("Error"));
    auto *typesRow = new QHBoxLayout(types);
    typesRow->addWidget(m_cbLogInfo);
    typesRow->addWidget(m_cbLogWarn);
    typesRow->addWidget(m_cbLogErr);

    m_logView = new QTableWidget(this);
    m_logView->setObjectName(QStringLiteral("logView"));
    m_logView->setColumnCount(4);
    m_logView->setHorizontalHeaderLabels({tr("Time"), tr("Type"), tr("Function"), tr("Message")});
    QFont font = m_logView->font();
    font.setPointSize(10);
    m_logView->setFont(font);
    m_logView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logView->setSelectionMode(QAbstractItemView::NoSelection);
    m_logView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_logView->setShowGrid(true);
    m_logView->horizontalHeader()->setStretchLastSection(true);
    m_logView->verticalHeader()->hide();
    m_logView->verticalHeader()->setDefaultSectionSize(21);
    m_btnClear = button(this, "btnClear", tr("Clear Log"));
    // The title is the window's to give; the log's rows keep the words they came in.
    languagechange::follow(this, [this, types] {
        m_btnDiscover->setText(tr("Discover"));
        m_btnStart->setText(tr("Start"));
        m_btnStop->setText(tr("Stop"));
        types->setTitle(tr("Message Types:"));
        m_cbLogInfo->setText(tr("Info"));
        m_cbLogWarn->setText(tr("Warning"));
        m_cbLogErr->setText(tr("Error"));
        m_logView->setHorizontalHeaderLabels({tr("Time"), tr("Type"), tr("Function"), tr("Message")});
        m_btnClear->setText(tr("Clear Log"));
    });

    auto *controls = new QGridLayout;
    controls->addWidget(m_btnDiscover, 0, 0);
    controls->addWidget(m_cbSelHost, 0, 1);
    controls->addWidget(m_btnStart, 1, 0);
    controls->addWidget(m_btnStop, 1, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(controls, 1);
    top->addWidget(types);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(top);
    column->addWidget(m_logView);
    column->addWidget(m_btnClear);

    LogReceiver *r = m_receiver.data();
    connect(this, &HNLogReceiver::discover_SIG, r, &LogReceiver::discover_SLOT);
    connect(this, &HNLogReceiver::start_SIG, r, &LogReceiver::startLogReceive_SLOT);
    connect(this, &HNLogReceiver::stop_SIG, r, &LogReceiver::stopLogReceive_SLOT);
    connect(r, &LogReceiver::logMessageReceived_SIG, this, &HNLogReceiver::newLogMessage_SLOT);
    connect(r, &LogReceiver::deviceDiscovered_SIG, this, &HNLogReceiver::newDevDiscovered_SLOT);
    connect(m_btnDiscover, &QPushButton::clicked, this, &HNLogReceiver::btnDiscoverClicked_SLOT);
    connect(m_btnStart, &QPushButton::clicked, this, &HNLogReceiver::btnStartClicked_SLOT);
    connect(m_btnStop, &QPushButton::clicked, this, &HNLogReceiver::btnStopClicked_SLOT);
    connect(m_btnClear, &QPushButton::clicked, this, &HNLogReceiver::btnClearClicked_SLOT);
    for (QCheckBox *c : {m_cbLogInfo, m_cbLogWarn, m_cbLogErr})
        connect(c, &QCheckBox::stateChanged, this, &HNLogReceiver::msgFilterChanged_SLOT);
    connect(m_cbSelHost, &QComboBox::currentTextChanged, this, &HNLogReceiver::hostSelected_SLOT);
}

HNLogReceiver::~HNLogReceiver()
{
    m_receiver->cleanup_SLOT();
    m_receiver.reset();
}

QHostAddress HNLogReceiver::selectedHost() const
{
    return m_cbSelHost->count() == 0 ? QHostAddress() : QHostAddress(m_cbSelHost->currentText());
}

void HNLogReceiver::btnDiscoverClicked_SLOT()
{
    m_cbSelHost->clear();
    Q_EMIT discover_SIG();
}

void HNLogReceiver::newDevDiscovered_SLOT(const LogDeviceDescriptor *device)
{
    if (device)
        m_cbSelHost->addItem(device->address.toString());
}

void HNLogReceiver::btnStartClicked_SLOT()
{
    Q_EMIT start_SIG(selectedHost());
}

void HNLogReceiver::btnStopClicked_SLOT()
{
    Q_EMIT stop_SIG();
}

void HNLogReceiver::btnClearClicked_SLOT()
{
    m_logView->setRowCount(0);
    m_receiver->clearHostMessages(selectedHost());
}

void HNLogReceiver::msgFilterChanged_SLOT()
{
    rebuild();
}

void HNLogReceiver::hostSelected_SLOT()
{
    rebuild();
}

void HNLogReceiver::rebuild()
{
    m_logView->setRowCount(0);
    QList<LogMsg> messages;
    if (m_receiver->getHostMessages(selectedHost(), messages)) {
        for (const LogMsg &m : qAsConst(messages))
            addMessageRow(m);
    }
}

void HNLogReceiver::newLogMessage_SLOT(const LogDeviceDescriptor *device, LogMsg message)
{
    if (device && device->address == selectedHost())
        addMessageRow(message);
}

void HNLogReceiver::addMessageRow(const LogMsg &message)
{
    static const char *const kTypeText[] = {"INF", "WRN", "ERR"};
    static const QColor kColours[] = {QColor(220, 255, 220), QColor(255, 255, 220), QColor(255, 220, 220)};
    if (message.type > 2)
        return;
    const QCheckBox *shown[] = {m_cbLogInfo, m_cbLogWarn, m_cbLogErr};
    if (!shown[message.type]->isChecked())
        return;
    const int row = m_logView->rowCount();
    m_logView->insertRow(row);
    const QString texts[] = {QString::number(message.timeMs * 0.001, 'f', 3), QLatin1String(kTypeText[message.type]),
                             message.functionText(), message.messageText()};
    for (int c = 0; c < 4; ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setBackground(kColours[message.type]);
        item->setForeground(Qt::black);
        m_logView->setItem(row, c, item);
    }
    if (m_logView->rowCount() > kMaxRows)
        m_logView->removeRow(0);
    m_logView->scrollToBottom();
}
