#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class QTextDocument;

// How the editors turn a file's bytes into text and text back into bytes. An editor never drops
// bytes without a word:
// - a file that holds a NUL byte, or bytes that are not UTF-8, is refused with the reason (an
//   editor would show and save something else than the file);
// - a save writes the document as UTF-8, every line ending in a line feed, its characters
//   otherwise as they are;
// - what a save would write differently although the operator did not touch it (CR LF or CR line
//   ends, a byte order mark, Unicode line or paragraph separators) is named, so that the editor
//   asks before the first save.
class EditorText
{
    Q_DECLARE_TR_FUNCTIONS(EditorText)
public:
    struct Decoded
    {
        bool ok = false;
        QString text;   // the file's text when ok
        QString reason; // why it was refused, for the operator, when not ok
    };

    static Decoded decode(const QByteArray &bytes);

    // What a save writes for the document.
    static QByteArray encode(const QTextDocument *document);

    // The changes a save of the document just loaded from bytes would make although nobody
    // edited it, as a list for the operator; empty when it writes the bytes back as they are.
    static QString untouchedChanges(const QByteArray &bytes, const QTextDocument *document);
    // The same from the bytes alone (of a file decode took), for a document not yet filled; any
    // thread.
    static QString untouchedChanges(const QByteArray &bytes);
};
