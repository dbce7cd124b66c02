#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The pictures a screen file stores (a label's "pixmap", a button's "icon": Base64 of Qt's data
// stream) are decoded only after the size their image header gives has been checked: a small,
// well compressed file can hold a picture of 16000 x 16000 pixels, which takes a minute and a
// gigabyte to decode. The pictures of one screen share one budget of pixels; outside a screen's
// build each picture alone is held to it.
//
// A picture that is refused or does not decode is not shown, and its widget keeps the stored text
// as it was, so that a save writes it back unchanged. GUI thread only.
namespace storedpicture {

// The pixels of all the pictures of a screen together: those of a picture of 4096 x 2048 (32 MiB
// decoded), which takes a second or two to decode and store again.
constexpr int kMaxScreenPixelsWidth = 4096;
constexpr int kMaxScreenPixelsHeight = 2048;
constexpr qint64 kMaxScreenPixels = qint64(kMaxScreenPixelsWidth) * kMaxScreenPixelsHeight;

enum class Status {
    Ok,        // decoded (a stored null picture too)
    Damaged,   // no picture in the text, a picture whose size cannot be read first, or one that fails to decode
    OverLimit, // more pixels than the budget has left
};

// Decodes a label's stored pixmap; owner names the widget for the refusals of a screen's build.
Status readPixmap(const QString &text, QPixmap &pixmap, const QString &owner);
// Decodes a button's stored icon, every picture of it checked first; an icon entry that names a
// file instead of holding its picture is not read from that file, and one of a mode or state that
// icons do not have is not read either (Damaged).
Status readIcon(const QString &text, QIcon &icon, const QString &owner);

// Takes the pixels of a picture that the screen file does not store (one a style sheet names) from
// the budget of the build under way; outside a build the picture alone is held to the budget. False
// when they are more than is left; nothing is taken then.
bool takePixels(qint64 pixels);
// Gives pixels taken by takePixels back (a picture that is not used after all).
void returnPixels(qint64 pixels);
// Whether a screen's build (a ScreenBudget) is under way.
bool buildUnderWay();

// One screen's build: while it lives, the pictures decoded share kMaxScreenPixels, and the
// widgets whose pictures were refused over the budget are listed. Scopes do not nest: an inner
// one takes over until it ends. Widgets built into a screen that is already shown start from the
// pixels its pictures already use.
class ScreenBudget
{
public:
    explicit ScreenBudget(qint64 alreadyUsed = 0);
    ~ScreenBudget();
    ScreenBudget(const ScreenBudget &) = delete;
    ScreenBudget &operator=(const ScreenBudget &) = delete;

    // The ids of the widgets whose pictures were refused over the budget, in build order.
    const QStringList &refused() const { return m_refused; }
    qint64 pixelsUsed() const { return m_used; }

private:
    friend struct BudgetAccess;
    qint64 m_used = 0;
    QStringList m_refused;
    ScreenBudget *m_previous = nullptr;
};

} // namespace storedpicture
