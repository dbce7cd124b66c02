#include "mainwindow/multimessagebox.h"

#include "mainwindow/dialogslog.h"

#include "base/ui/languagechange.h"
#include "base/ui/windowfit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconSize = 64;
constexpr int kScrollDelayMs = 50;
constexpr int kScrollMargin = 50;
// The longest line of a message, in average characters: a longer text breaks into lines.
constexpr int kLineChars = 80;

// The text of one message: as wide as its longest line needs, up to kLineChars characters, and
// as high as its lines are at that width. A label left to itself is as wide as its whole text
// (a long message widened the window to the whole screen, over the window it spoke of), and one
// that breaks lines picks a narrower, taller shape than the window needs.
class MessageLabel : public QLabel
{
public:
    // room: the widest the label may be (the screen's room beside the icon and the margins).
    MessageLabel(const QString &text, int room, QWidget *parent) : QLabel(text, parent), m_room(room)
    {
        setWordWrap(true);
    }

    QSize sizeHint() const override
    {
        const int width = lineWidth();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int lineWidth() const
    {
        QTextDocument document;
        document.setDefaultFont(font());
        document.setHtml(text());
        const QMargins margins = contentsMargins();
        const int chrome = margins.left() + margins.right() + 2 * (frameWidth() + margin());
        const qreal whole = document.idealWidth();
        // A word longer than a line (a path) is not broken: the window scrolls it.
        document.setTextWidth(0);
        const qreal longestWord = document.idealWidth();
        const qreal limit = std::min<qreal>(fontMetrics().averageCharWidth() * kLineChars, m_room - chrome);
        return int(std::ceil(std::max(std::min(whole, limit), longestWord))) + chrome;
    }

    int m_room;
};

} // namespace

MultiMessageBox::MultiMessageBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Kestrin messages"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    // The messages keep the words they were said in; the title follows a change of language.
    languagechange::follow(this, [this] {
        setWindowTitle(m_messages > 0 ? tr("Kestrin messages (%1):").arg(m_messages) : tr("Kestrin messages"));
    });

    auto *mainLayout = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    auto *content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_scroll->setWidget(content);
    mainLayout->addWidget(m_scroll);
}

MultiMessageBox::~MultiMessageBox()
{
    qCDebug(lcDialogs) << "~MultiMessageBox()";
}

void MultiMessageBox::information(const QString &title, const QString &text)
{
    addMessage(title, text, QStyle::SP_MessageBoxInformation);
}

void MultiMessageBox::warning(const QString &title, const QString &text)
{
    addMessage(title, text, QStyle::SP_MessageBoxWarning);
}

QString MultiMessageBox::messageText(const QString &title, const QString &text)
{
    QString body = text;
    body.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1String("<br/><b>") + title
           + QLatin1String("</b><br/>") + body;
}

void MultiMessageBox::addMessage(const QString &title, const QString &text, QStyle::StandardPixmap icon)
{
    if (m_list->count() >= MaxEntries)
        return;
    QWidget *content = m_scroll->widget();
    if (m_list->count() > 0) {
        auto *line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        m_list->addWidget(line);
    }

    auto *row = new QWidget(content);
    auto *rowLayout = new QHBoxLayout(row);
    // The list around the rows has its margins already.
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *iconLabel = new QLabel(row);
    QPixmap pixmap = style()->standardIcon(icon).pixmap(QSize(kIconSize, kIconSize), QIcon::Normal, QIcon::Off);
    if (!pixmap.isNull() && pixmap.size() != QSize(kIconSize, kIconSize)) // a style without the large size
        pixmap = pixmap.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    iconLabel->setPixmap(pixmap);
    iconLabel->setFixedWidth(kIconSize);
    iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The room a line has on the screen beside the icon, the margins and a scroll bar.
    const QMargins margins = layout()->contentsMargins(), around = m_list->contentsMargins();
    const int frame = 2 * m_scroll->frameWidth();
    const int chrome = margins.left() + margins.right() + around.left() + around.right() + frame + kIconSize
                       + rowLayout->spacing() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    auto *textLabel = new MessageLabel(messageText(title, text), windowfit::clientArea(this).width() - chrome, row);
    rowLayout->addWidget(iconLabel);
    rowLayout->addWidget(textLabel);
    m_list->addWidget(row);
    // Shown now: a widget added to a list on the screen is shown only later, and until then the
    // list leaves it out of the size it needs (a longer message later made the window no wider).
    for (int i = std::max(0, m_list->count() - 2); i < m_list->count(); ++i) {
        if (QWidget *entry = m_list->itemAt(i)->widget())
            entry->show();
    }
    ++m_messages;

    setWindowTitle(tr("Kestrin messages (%1):").arg(m_messages));

    const QSize hint = row->sizeHint();
    const int k = std::min(m_list->count() - 1, 3);
    // Room for the whole list beside the rows' own: the list's margins, the scroll area's frame
    // and the window's margins. The window is as wide as its widest row needs, no wider (half as
    // wide again left a long message's window most of the screen wide), and, at its first message,
    // at least as high as that message: the first message shows whole, without scrolling.
    const QSize whole = content->sizeHint()
                        + QSize(frame + margins.left() + margins.right(), frame + margins.top() + margins.bottom());
    // The first message sizes the window from nothing: a window never shown has a default size
    // of its own (640 x 480), which is no message's.
    const QSize now = m_messages == 1 ? QSize(0, 0) : size();
    int width = std::max(now.width(), whole.width());
    const int height = std::max(
            {now.height(), int(1.5 * hint.height() + 0.5 * hint.height() * k), m_messages == 1 ? whole.height() : 0});
    // Never past the screen: a long message scrolls inside the window. A list higher than the
    // window gets a vertical scroll bar, which takes its width from the rows.
    QSize size = windowfit::boundedSize(this, QSize(width, height));
    if (size.height() < whole.height()) {
        width = std::max(width, whole.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll));
        size = windowfit::boundedSize(this, QSize(width, height));
    }
    resize(size);
    windowfit::keepOnScreen(this);
    // Held above the main window, it leaves the E-stop in sight as it grows.
    windowfit::leaveInSight(this);

    QPointer<QWidget> shown(row);
    QTimer::singleShot(kScrollDelayMs, this, [this, shown] {
        if (!shown)
            return;
        // The new row's place is known only once the pending layouts have run; on a loaded
        // machine they may still wait behind this timer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->ensureWidgetVisible(shown, kScrollMargin, kScrollMargin);
    });
}
