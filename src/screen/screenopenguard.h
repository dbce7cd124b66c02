#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <private/qabstractfileengine_p.h>

#include <functional>

// The guard under the screen's own checks. Qt opens a file by its name in many places of the
// window's thread: a label's text document (an <img>, a markdown image, a background picture), a
// style sheet's url() (a background, a qproperty-pixmap, an icon), an icon or a pixmap made from a
// name. The screen's checks (screen/sheetpictures.h) hand Qt only the names of checked copies, but
// they can only find the names where they look. So, while a screen manager lives, every name Qt
// opens on the window's thread comes here first (Qt asks every file engine handler before its own
// engines, for a QFile, a QFileInfo, a QDir, a QImageReader alike), whichever way Qt was told it:
// - a name that is neither a regular file nor a folder (a FIFO, a device, a socket, a link to
//   one, /proc/self/fd/0) is never opened: opening a FIFO waits for a writer, a device has no end;
// - a picture that is no checked copy, no resource of the program and no icon of the system's
//   themes takes its pixels from what the screen's pictures leave of the screen's budget, each time
//   Qt looks for it by name (each label's document decodes its own); one past that, and one whose
//   size cannot be read from its header (an SVG, an icon container, ...), is not opened.
// A refusal is said once per name and screen through tell (from a zero-time call, never from
// inside Qt's layout or painting). A picture the program reads on the operator's own choice (a
// laser image, a picture chosen in the screen editor: boundedfile::CheckedReading) is held to
// the first rule only. Other threads are not concerned: the guard answers them at once.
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
    // The folder of the checked copies (their pixels are counted where they were checked).
    std::function<QString()> copiesFolder;
    // Told of each refusal once per name until the next screen.
    std::function<void(const QString &message)> tell;

    // A new screen: what the last one's pictures took by name, and the names said, are forgotten.
    void reset();
    // The pixels that pictures opened by name past the screen's checks take now.
    qint64 pixelsTaken() const { return m_taken; }

    // The largest part of a file read to find what picture it holds and its size.
    static constexpr qint64 kMaxHeaderBytes = 256 * 1024;

private:
    // Says the refusal once, after Qt's call that met it has returned.
    void refused(const QString &name, const QString &reason) const;
    QAbstractFileEngine *check(const QString &fileName) const;

    QStringList m_themeFolders;
    // All of it on the window's thread only.
    mutable qint64 m_taken = 0;
    mutable QSet<QString> m_said;
    mutable bool m_inside = false;
};
