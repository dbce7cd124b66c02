#include "mainwindow/statusbarwidget.h"
#include "mainwindow/controlsdisable.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "link/zerbindescriptor.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVector>

#include <algorithm>

namespace {

const char kGreyLabel[] = "QLabel {\n color: rgb(80, 80, 80);\n};";

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// A status text that gives way: shown whole while there is room, shortened in the middle (the
// whole text in its tool tip) when the window is narrower, so a long profile or controller name
// never widens the window past the screen.
class StatusBarLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        updateGeometry();
        showElided();
    }
    QString fullText() const { return m_full; }

    QSize sizeHint() const override { return QSize(textWidth(m_full), QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override
    {
        const QString start = m_full.left(kShortestPrefix) + QChar(0x2026);
        return QSize(qMin(textWidth(start), textWidth(m_full)), QLabel::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        showElided();
    }

private:
    static constexpr int kShortestPrefix = 6;

    int textWidth(const QString &text) const
    {
        const QMargins m = contentsMargins();
        return fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * margin() + 8;
    }
    void showElided()
    {
        // Whole wherever it fits, by the measure its size hint asks for (with a few pixels to
        // spare): the eliding measure is a little wider and would shorten a text that fits.
        const int room = contentsRect().width() - 2 * margin();
        const QString shown = fontMetrics().horizontalAdvance(m_full) <= room
                                      ? m_full
                                      : fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, room));
        if (shown != text())
            QLabel::setText(shown);
    }

    QString m_full;
};

namespace {

StatusBarLabel *centredLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new StatusBarLabel(parent);
    // Names come from profiles and controllers: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

StatusBarWidget::StatusBarWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance()), m_device(m_engine->getDeviceDelegat())
{
    setObjectName(QStringLiteral("StatusBarWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1013, 46);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(0);
    setSizePolicy(policy);

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_state = centredLabel(
            this, "lbState",
            "QLabel {\n\tcolor: rgb(80, 80, 80);\n\tbackground-color: yellow;\n\tborder-radius: 10px;\n};\n");
    m_connection = centredLabel(this, "lbConnection", kGreyLabel);
    m_profile = centredLabel(this, "lbProfileName", kGreyLabel);
    m_screen = centredLabel(this, "lbScreen", kGreyLabel);
    m_startWait
            = centredLabel(this, "lbStartWait", "QLabel {color: black;background-color: orange;border-radius: 5px;};");
    m_startWait->hide();
    layout->addWidget(m_state);
    layout->addWidget(m_startWait);
    layout->addWidget(separator(this));
    layout->addWidget(m_connection);
    layout->addWidget(separator(this));
    layout->addWidget(m_profile);
    layout->addWidget(separator(this));
    layout->addWidget(m_screen);

    if (m_device) {
        connect(m_device, &DeviceDelegat::connectionFinished_SIG, this, &StatusBarWidget::connectionFinished_SLOT);
        connect(m_device, &DeviceDelegat::connectionLost_SIG, this, &StatusBarWidget::connectionLost_SLOT);
        connect(m_device, &DeviceDelegat::deviceDisconnected_SIG, this, &StatusBarWidget::deviceDisconnected_SLOT);
    }
    // In signature form: the main window, which shows the screen on display instead, takes it away.
    connect(m_engine, SIGNAL(screenChanged_SIG(QString)), this, SLOT(screenChanged_SLOT(QString)));
    connect(m_engine, &Engine::setProfile_SIG, this, &StatusBarWidget::setProfile_SLOT);
    connect(m_engine, &Engine::stateChanged_SIG, this, &StatusBarWidget::engineStateChanged_SLOT);
    connect(m_engine, &Engine::startWaitChanged_SIG, this, &StatusBarWidget::startWaitChanged_SLOT);
    // What the engine holds now: its announcements from here on change it.
    m_stateShown = m_engine->getState();
    const QString profile = m_engine->getProfileName();
    if (!profile.isEmpty())
        m_profileName = profile;
    retranslate();
}

StatusBarWidget::~StatusBarWidget() = default;

bool StatusBarWidget::event(QEvent *event)
{
    // A label asks for another width when its text changes.
    if (event->type() == QEvent::LayoutRequest)
        shareRoom();
    return QWidget::event(event);
}

void StatusBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shareRoom();
}

void StatusBarWidget::shareRoom()
{
    // Every text whole while the bar has room for all of them. Otherwise the longest give way
    // first, each down to the same width, so that a long profile or controller name never
    // shortens a short text (the layout alone would take the same from every label).
    // A waiting Start's notice, while shown, is whole before any other text: the operator needs
    // it more than the connection's or the profile's name.
    const QList<QLabel *> labels{m_state, m_connection, m_profile, m_screen};
    QLayout *row = layout();
    if (!row)
        return;
    const QMargins margins = row->contentsMargins();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QWidget *w = row->itemAt(i)->widget();
        if (w && !w->isHidden())
            ++shown;
    }
    int room = width() - margins.left() - margins.right() - row->spacing() * qMax(0, shown - 1);
    for (int i = 0; i < row->count(); ++i) {
        QWidget *w = row->itemAt(i)->widget();
        if (w && !w->isHidden() && !labels.contains(qobject_cast<QLabel *>(w)))
            room -= w->sizeHint().width();
    }
    QVector<int> wanted;
    for (QLabel *label : labels)
        wanted << label->sizeHint().width();
    QVector<int> ascending = wanted;
    std::sort(ascending.begin(), ascending.end());
    int cap = QWIDGETSIZE_MAX;
    for (int i = 0; i < ascending.size(); ++i) {
        const int left = ascending.size() - i;
        if (ascending[i] * left > room) {
            cap = qMax(0, room / left);
            break;
        }
        room -= ascending[i];
    }
    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setMaximumWidth(wanted[i] > cap ? qMax(cap, labels[i]->minimumSizeHint().width()) : QWIDGETSIZE_MAX);
}

void StatusBarWidget::retranslate()
{
    showState();
    showConnection();
    showProfile();
    showScreen();
    showStartWait();
}

void StatusBarWidget::showState()
{
    m_state->setFullText(tr("State: ") + engineStateDisplayName(int(m_stateShown)));
    m_state->setStyleSheet(stateStyleSheet(int(m_stateShown)));
}

void StatusBarWidget::showConnection()
{
    switch (m_connectionShown) {
    case Connection::Untold:
        m_connection->setFullText(tr("Connected: –"));
        break;
    case Connection::Connected:
        m_connection->setFullText(tr("Connected device: %1, sn: %2").arg(m_controllerName, m_controllerSerial));
        break;
    case Connection::Failed:
        m_connection->setFullText(tr("Connected device: –"));
        break;
    case Connection::Lost:
        m_connection->setFullText(tr("(connection lost/error: %1)").arg(linkStatusName(m_lostStatus)));
        break;
    case Connection::Disconnected:
        m_connection->setFullText(tr("Disconnected"));
        break;
    }
}

void StatusBarWidget::showProfile()
{
    m_profile->setFullText(m_profileName.isNull() ? tr("Configuration Profile: -")
                                                  : tr("Configuration Profile: %1").arg(m_profileName));
}

void StatusBarWidget::showScreen()
{
    m_screen->setFullText(m_screenName.isNull() ? tr("Screen: -") : tr("Screen: %1").arg(m_screenName));
}

QString StatusBarWidget::stateStyleSheet(int state)
{
    switch (state) {
    case EStop:
        return QStringLiteral("QLabel {color: white;background-color: red;border-radius: 5px;};");
    case Trajectory:
        return QStringLiteral("QLabel {color: black;background-color: yellow;border-radius: 5px;};");
    case JOG:
        return QStringLiteral("QLabel {color: yellow;background-color: gray;border-radius: 5px;};");
    case MPG:
        return QStringLiteral("QLabel {color: white;background-color: blue;border-radius: 5px;};");
    default:
        return QStringLiteral("QLabel {color: rgb(80, 80, 80);};");
    }
}

QString StatusBarWidget::linkStatusName(int status)
{
    switch (status) {
    case ucsOk:
    case ucsAlreadyConnected:
    case ucsNotConnected:
    case ucsConnectionLimitExceeded:
    case ucsError:
    case ucsHigherLayerReplyParseError:
        return QString::fromLatin1(udpClientStatusName(status));
    default:
        return QStringLiteral("unknown");
    }
}

void StatusBarWidget::engineStateChanged_SLOT(EngineState state)
{
    m_stateShown = state;
    showState();
}

void StatusBarWidget::connectionFinished_SLOT(ConnectionResult result)
{
    if (result != crOk) {
        m_connectionShown = Connection::Failed;
        showConnection();
        return;
    }
    if (!m_device)
        return;
    const ZerbinDescriptor descriptor = m_device->getDeviceDescriptor();
    if (descriptor.invalid)
        return;
    // The device name of the descriptor body (what the controller selection lists), not the short
    // name the controller gives in its discovery answer.
    m_connectionShown = Connection::Connected;
    m_controllerName = descriptor._details.modelText();
    m_controllerSerial = descriptor.serialNumberText();
    showConnection();
}

void StatusBarWidget::connectionLost_SLOT(UdpClientStatus status)
{
    m_connectionShown = Connection::Lost;
    m_lostStatus = int(status);
    showConnection();
}

void StatusBarWidget::deviceDisconnected_SLOT()
{
    m_connectionShown = Connection::Disconnected;
    showConnection();
}

void StatusBarWidget::setProfile_SLOT(QString profile)
{
    // Never null once told: an empty name is shown as told.
    m_profileName = profile.isNull() ? QStringLiteral("") : profile;
    showProfile();
}

void StatusBarWidget::screenChanged_SLOT(QString screen)
{
    m_screenName = screen.isNull() ? QStringLiteral("") : screen;
    showScreen();
}

void StatusBarWidget::startWaitChanged_SLOT(int reason)
{
    m_startWaitReason = reason;
    showStartWait();
}

void StatusBarWidget::showStartWait()
{
    switch (m_startWaitReason) {
    case Engine::StartWaitsForAfterRunStep:
        m_startWait->setFullText(tr("Start waits for the last run's end macros - Stop cancels it"));
        break;
    case Engine::StartWaitsForScreenModule:
        m_startWait->setFullText(tr("Start waits for the screen's script set-up - Stop cancels it"));
        break;
    case Engine::StartWaitsForRebuild:
        m_startWait->setFullText(tr("Start waits for the program's rebuild - Stop cancels it"));
        break;
    case Engine::StartWaitsForTimeCalculation:
        m_startWait->setFullText(tr("Start waits for the program-time calculation to stop - Stop cancels it"));
        break;
    case Engine::StartWaitsForStartCode:
        m_startWait->setFullText(tr("Start waits for the before-start G-code and macros - Stop cancels it"));
        break;
    default:
        m_startWait->setFullText(QString());
        break;
    }
    m_startWait->setVisible(!m_startWait->fullText().isEmpty());
    shareRoom();
}

void StatusBarWidget::changeEvent(QEvent *event)
{
    // What each field was told, in the new words: never read again from the engine or the
    // facade, which may say something else by now (a lost link's status is nowhere else).
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QString StatusBarWidget::stateText() const
{
    return m_state->fullText();
}
QString StatusBarWidget::stateStyle() const
{
    return m_state->styleSheet();
}
QString StatusBarWidget::connectionText() const
{
    return m_connection->fullText();
}
QString StatusBarWidget::profileText() const
{
    return m_profile->fullText();
}
QString StatusBarWidget::screenText() const
{
    return m_screen->fullText();
}
QString StatusBarWidget::startWaitText() const
{
    return m_startWait->fullText();
}
bool StatusBarWidget::startWaitShown() const
{
    return !m_startWait->isHidden();
}
