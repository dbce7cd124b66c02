// Files opened in the editors: any bytes as a file the G-code editor opens, then saves under
// another name, and as the script editor's text widget takes them. A file with a NUL byte, or with
// bytes that are no UTF-8 (told here by a strict decoder of the target's own), must be refused with
// a reason and leave the editor as it was. An opened file, saved, must be its own bytes with only
// these changes: a byte order mark at the start left out; CR LF, CR and the Unicode line and
// paragraph separators written as LF; the editor asks before that save exactly when it changes a
// byte, in both editors' text widgets.
//
// Input: the file's bytes.
#include "editors/editortext.h"
#include "editors/gcodeeditwindow.h"
#include "support/fuzzsupport.h"
#include "support/gui/fuzzgui.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdint>

namespace {

// RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short.
bool strictUtf8(const QByteArray &bytes, int from)
{
    const int n = bytes.size();
    int i = from;
    while (i < n) {
        const unsigned lead = uchar(bytes.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned point = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            point = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            point = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned next = uchar(bytes.at(i + k));
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        if (length == 3 && (point < 0x800 || (point >= 0xd800 && point <= 0xdfff)))
            return false;
        if (length == 4 && (point < 0x10000 || point > 0x10ffff))
            return false;
        i += length;
    }
    return true;
}

const QByteArray kMark("\xef\xbb\xbf");

// What a save of the untouched file writes, from its bytes alone.
QByteArray expectedSave(const QByteArray &bytes)
{
    const int from = bytes.startsWith(kMark) ? kMark.size() : 0;
    // Qt's decoder would drop a second mark that now stands at the start: only one is left out.
    QString text = bytes.mid(from).startsWith(kMark) ? QString(QChar(0xfeff)) : QString();
    text += QString::fromUtf8(bytes.constData() + from, bytes.size() - from);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        const ushort u = c.unicode();
        if (u == '\r' || u == 0x2028 || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1)
            c = QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzgui::initGuiQt();
    static QTemporaryDir dir;
    static GCodeEditWindow *editor = [] {
        auto *window = new GCodeEditWindow;
        window->askMaybeSave = [] {
            return 0; // never asked: nothing is edited
        };
        return window;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString path = dir.filePath(QStringLiteral("part.ngc"));
    const QString saved = dir.filePath(QStringLiteral("saved.ngc"));
    QFile::remove(saved);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    const bool text = !bytes.contains('\0') && strictUtf8(bytes, bytes.startsWith(kMark) ? kMark.size() : 0);

    // The editor starts on a file of its own, which a refused file must leave in place.
    const QString before = dir.filePath(QStringLiteral("before.ngc"));
    {
        QFile file(before);
        if (!file.open(QIODevice::WriteOnly) || file.write("G0 X1\n") != 6)
            return 0;
    }
    editor->newFile_SLOT();
    editor->openGCodeFile_SLOT(before);
    fuzz::check(editor->filePath() == before, "the editor opens its own file");

    QStringList refusals;
    editor->reportRefusal = [&](const QString &, const QString &, const QString &reason) {
        refusals << reason;
    };
    editor->openGCodeFile_SLOT(path);
    if (!text) {
        fuzz::check(refusals.size() == 1 && !refusals.first().isEmpty(),
                    "a file that is no text is refused, with a reason");
        fuzz::check(editor->filePath() == before, "a refused file leaves the editor's file");
        fuzz::check(editor->editor()->toPlainText() == QStringLiteral("G0 X1\n"), "a refused file leaves the text");
        editor->hide();
        return 0;
    }
    fuzz::check(refusals.isEmpty(), "a text file is opened");
    fuzz::check(editor->filePath() == path, "the opened file is the editor's file");

    const QByteArray expected = expectedSave(bytes);
    const bool changes = expected != bytes;
    int asked = 0;
    editor->askWriteChanges = [&](const QString &, const QString &what) {
        ++asked;
        fuzz::check(!what.isEmpty(), "the question names the changes");
        return true;
    };
    editor->askSavePath = [&](const QString &) {
        return saved;
    };
    fuzz::check(editor->saveFile_SLOT(true), "the save is written");
    fuzz::check(asked == (changes ? 1 : 0), "the save asks exactly when it changes untouched bytes");
    QFile written(saved);
    fuzz::check(written.open(QIODevice::ReadOnly) && written.readAll() == expected,
                "the save writes the file's bytes with only the named changes");
    editor->hide();

    // The script editor's text widget takes the text by appending it to an empty document.
    const EditorText::Decoded decoded = EditorText::decode(bytes);
    fuzz::check(decoded.ok, "the decoder takes what the editor took");
    QPlainTextEdit script;
    script.appendPlainText(decoded.text);
    fuzz::check(EditorText::encode(script.document()) == expected, "the script editor's save writes the same");
    fuzz::check(EditorText::untouchedChanges(bytes, script.document()).isEmpty() == !changes,
                "the script editor asks exactly when the save changes untouched bytes");
    return 0;
}
