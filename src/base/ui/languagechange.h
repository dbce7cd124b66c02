#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLineEdit;
class QWidget;

// How a window that is open when the operator chooses another language takes it. A window made
// anew at each opening takes the language in force when it is made; one that stays open meanwhile
// follows the change in one of two ways:
//  - in place: it rewrites its texts at the change (its changeEvent, or `follow` for a window
//    whose texts are set from outside its class, as a message box's), which keeps everything it
//    holds: the place for a window with few texts or with state the operator is editing;
//  - by a rebuild (`ContentsRebuild`): a window of many texts that holds nothing the operator has
//    not confirmed makes its contents again in the new language, in the same window.
namespace languagechange {

// Runs `texts` at each change of language that reaches `owner` (its QEvent::LanguageChange),
// while owner lives; not now.
void follow(QWidget *owner, std::function<void()> texts);

// Marks `window`, opened by `opener` without it as Qt parent (a dialog that must neither be
// disabled with the part that opened it nor stay inside it), as a window of the opener's own for
// a ContentsRebuild of the window holding the opener: its rebuild waits while `window` is open,
// as for a dialog with the opener as parent.
void openedBy(QWidget *window, QWidget *opener);

// Makes a window's contents again at each change of language, as the window stands: the same
// place and size (grown to the room the new contents need, `neededSize`), the same current tab
// of each tab widget, the same scroll of each scrolled area and the focus on the same field.
// Nothing of what goes is sent: the field that holds the focus gives it up silenced (an end of
// editing there would send its value), and the rebuild itself only reads. Text typed into a
// field and not confirmed yet (a changed, editable line edit) is put into the same field of the
// new contents, still changed, so that its Return or end of editing takes it as before; an edit
// whose field the new contents do not hold is handed to `notCarried`, in the words the window
// gave it before (`describe`), to be said not taken.
//
// A rebuild never runs inside an event loop nested in the window's work: while a modal dialog, a
// popup or a window of its own (a dialog with the window or one of its parts as parent, or one
// marked `openedBy` one of them) is open,
// or an event loop runs deeper than the one the window's events come from, the code that opened
// it may be waiting further down the stack, in a part the rebuild would delete. The rebuild then
// waits until these have ended, and runs once for any number of changes meanwhile.
class ContentsRebuild : public QObject
{
public:
    // Installed on `window` (the object is its child); `rebuild` deletes the old contents and
    // makes the new ones.
    ContentsRebuild(QWidget *window, std::function<void()> rebuild);

    // The where and what of an unconfirmed edit, as said when it is not carried over: by default
    // its text.
    std::function<QString(QLineEdit *)> describe;
    std::function<void(const QStringList &edits)> notCarried;
    // The size the window's contents need as they are made now (asked before and after the
    // rebuild): a window that had the room its old contents needed gets the room its new ones
    // need (texts longer in the new language), within the screen, where it stands; it never
    // shrinks, and one the operator made smaller than its contents keeps its size.
    std::function<QSize()> neededSize;

    // A change of language came and its rebuild has not run yet (it waits for one of the reasons
    // above).
    bool isPending() const { return m_pending; }
    // Why the rebuild waits now, empty when it would run ("a modal dialog is open", ...).
    QString waitReason() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    void tryRebuild();
    void rebuildKeepingState();

    QWidget *m_window;
    std::function<void()> m_rebuild;
    QTimer m_retry;
    bool m_pending = false;
    bool m_running = false;
    // The event loop the window's events come from: the lowest level they were seen at.
    int m_loopLevel;
};

// The place of a widget below root: the class, object name and rank among its like siblings of
// each step down, the same for a widget made again by the same code.
QString pathBelow(const QWidget *root, const QObject *o);

} // namespace languagechange
