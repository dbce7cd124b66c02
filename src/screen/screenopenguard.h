#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <private/qabstractfileengine_p.h>

#include <functional>

class QWidget;

// The guard under the screen's own checks. Qt opens a file by its name in many places of the
// window's thread: a label's text document (an <img>, a markdown image, a background picture), a
// style sheet's url() (a background, a qproperty-pixmap, an icon), an icon or a pixmap made from a
// name. The screen's checks (screen/sheetpictures.h) hand Qt only the names of checked copies, but
// they can only find the names where they look. So, while a screen manager lives, every name Qt
// opens on the window's thread comes here first (Qt asks every file engine handler before its own
// engines, for a QFile, a QFileInfo, a QDir or a QImageReader alike), whichever way Qt was told it:
// - a name that is neither a regular file nor a folder (a FIFO, a device, a socket, a link to
//   one, /proc/self/fd/0) is never opened, whoever opens it: opening a FIFO waits for a writer,
//   a device has no end;
// - while Qt works for the screen's own widgets (see ScreenWork), a picture that is no checked
//   copy, no resource of the program and no icon of the system's themes takes its pixels from what
//   the screen's pictures leave of the screen's budget when Qt opens it to read it, once for each
//   file until the next screen (the same file unchanged, by its resolved path, device, inode, size
//   and time, is not counted again); one past that, and one whose size cannot be read from its
//   header (an SVG, an icon container, ...), is not opened. Qt's readers take a file by its content
//   before its name, so a picture is known by its first bytes, else by its suffix.
// Everything else the window's thread opens is the program's or the operator's own (a program to
// load, an editor's file, what a backup, an export, a restore or a copy reads, the laser preview)
// and is held to the first rule only; so is a reading of the program's own inside the screen's work
// (boundedfile::CheckedReading).
// A refusal is said once per name and screen through tell (from a zero-time call, never from
// inside Qt's layout or painting). Other threads are not concerned: the guard answers them at once.
class ScreenOpenGuard : public QAbstractFileEngineHandler
{
public:
    ScreenOpenGuard();
    ~ScreenOpenGuard() override;
    ScreenOpenGuard(const ScreenOpenGuard &) = delete;
    ScreenOpenGuard &operator=(const ScreenOpenGuard &) = delete;

    QAbstractFileEngine *create(const QString &fileName) const override;

    // What the screen's own pictures use of its budget now (stored pictures and checked sheets).
    std::function<qint64()> screenPixels;
    // Whether Qt's work for the widget is work for this guard's screen (one of its widgets, or one
    // that holds the screen, whose layout and painting reach into it).
    std::function<bool(const QWidget *widget)> isScreenWidget;
    // The folder of the checked copies (their pixels are counted where they were checked).
    std::function<QString()> copiesFolder;
    // Told of each refusal once per name until the next screen.
    std::function<void(const QString &message)> tell;

    // A new screen: what the last one's pictures took by name, and the names said, are forgotten.
    void reset();
    // The pixels that pictures opened by name past the screen's checks take now.
    qint64 pixelsTaken() const { return m_taken; }

    // Work Qt does for the screen: while one lives on the window's thread, the picture rules above
    // hold. The program makes one around what the screen manager and the screen's widgets hand Qt
    // themselves (the build, the style sheets, a property or a script's attribute set on a widget),
    // and, in a KestrinApplication (base/ui/application.h), around each event delivered to a screen
    // widget or to one holding the screen that makes Qt decode for it: its polish and style
    // changes, layout, geometry, showing, painting, fonts, palette, tool tips and property changes.
    // Input is none of it (a click may open a dialog or a file), nor a timer or a queued call. The
    // innermost decides: each event a nested event loop delivers meanwhile decides anew, and a
    // reading of the program's own (boundedfile::CheckedReading) inside is the program's.
    class ScreenWork
    {
    public:
        ScreenWork();
        ~ScreenWork();
        ScreenWork(const ScreenWork &) = delete;
        ScreenWork &operator=(const ScreenWork &) = delete;
        // Whether the window's thread works for the screen now.
        static bool underWay();

    private:
        bool m_own = false;
        bool m_was = false;
        int m_readings = 0;
    };

    // The largest part of a file read to find what picture it holds and its size.
    static constexpr qint64 kMaxHeaderBytes = 256 * 1024;

private:
    // Says the refusal once, after Qt's call that met it has returned.
    void refused(const QString &name, const QString &reason) const;
    QAbstractFileEngine *check(const QString &fileName) const;
    // Whether the picture at name may be opened for reading now, for the screen (taking its
    // pixels when it is); reason says why not.
    bool mayRead(const QString &name, QString *reason) const;

    QStringList m_themeFolders;
    // All of it on the window's thread only.
    mutable qint64 m_taken = 0;
    // The files counted since the last screen, by their resolved path and identity.
    mutable QSet<QString> m_counted;
    mutable QSet<QString> m_said;
    mutable bool m_inside = false;
};
