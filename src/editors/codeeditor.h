#pragma once

#include "editors/syntaxprompter.h"

#include <QColor>
#include <QMap>
#include <QPair>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

class LineNumberArea;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class SyntaxPrompterDevice;
class SyntaxPrompterGeneral;
class SyntaxPrompterGui;
class SyntaxPrompterModule;
class SyntaxPrompterMsg;

// The script editor's text widget: a line-number gutter, a highlight of the cursor's line, tab
// stops four spaces wide, and completion popups opened by Ctrl+Space from the text before the
// cursor (the general list of keywords and the script's names, or the members of the device,
// module, message or screen object the text refers to).
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CodeEditor(const QString &text = QString(), QWidget *parent = nullptr);
    ~CodeEditor() override;

    // The digits of max(1, block count) plus one, times the width of '9', plus 3.
    int lineNumberAreaWidth() const;
    void lineNumberAreaPaintEvent(QPaintEvent *event);
    QWidget *lineNumberArea() const;

    // Highlights one line even while read-only, and remembers it as the current line.
    void highlightLine(int line, const QColor &color);
    void refreshLineHighlight();
    int currentLineIndex() const { return m_currentLine; }
    QColor lineColor() const { return m_lineColor; }
    // The line holding a text position (a line's start belongs to that line).
    int lineIndexOf(int position) const;
    void hidePrompters();

    SyntaxPrompterDevice *devicePrompter() const { return m_device; }
    SyntaxPrompterModule *modulePrompter() const { return m_module; }
    SyntaxPrompterGeneral *generalPrompter() const { return m_general; }
    SyntaxPrompterGui *guiPrompter() const { return m_gui; }
    SyntaxPrompterMsg *msgPrompter() const { return m_msg; }
    SyntaxPrompter *shownPrompter() const { return m_shown; }

    // Every character that has a meaning in a pattern gets a backslash, so a name read from a
    // script always matches only itself.
    static QString escapeRegExp(const QString &text);
    // The names a script gives to what the pattern matches: "x = <P>" at a line's end gives x,
    // and "<P>." anywhere gives the matched text itself; in line order, without repeats.
    static QStringList findReferenceNames(const QStringList &lines, const QString &pattern);

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void blockCountChanged(int newBlockCount);
    void highlightCurrentLine();
    void cursorPositionChanged();
    void updateLineNumberArea(const QRect &rect, int dy);
    void methodChoosed_SLOT(const QString &text);
    void prompterShown_SLOT(SyntaxPrompter *p);
    void prompterClosed_SLOT();
    void showPrompts_SLOT(bool fillIfPossible);
    void keyClicked_SLOT(int k);
    void timer_SLOT();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using WidgetRefs = QMap<QString, QPair<QString, QString>>;

    void rebuildLineStarts();
    void connectPrompter(SyntaxPrompter *prompter);
    QPoint popupPoint() const;
    QString linePrefix() const;
    // A name pattern followed by a dot and a partial member at the prefix's end; sets m_member.
    bool matchMemberContext(const QStringList &namePatterns, const QString &prefix);
    bool matchWidgetContext(const WidgetRefs &refs, const QString &prefix);

    LineNumberArea *m_area = nullptr;
    QVector<int> m_lineStarts;
    QColor m_lineColor;
    int m_currentLine = 0;
    SyntaxPrompterDevice *m_device = nullptr;
    SyntaxPrompterModule *m_module = nullptr;
    SyntaxPrompterGeneral *m_general = nullptr;
    SyntaxPrompterGui *m_gui = nullptr;
    SyntaxPrompterMsg *m_msg = nullptr;
    int m_replaceLength = 0;
    QPointer<SyntaxPrompter> m_shown;
    QTimer m_refreshTimer;
    QString m_member;
};
