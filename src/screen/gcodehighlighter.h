#pragma once

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVector>

class Engine;
class QTextDocument;

struct HighlightingRule
{
    QRegularExpression pattern;
    QTextCharFormat format;
};

// The two steps both rule-based highlighters share.
class RuleHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    static bool isDarkTheme(Engine *engine);

protected:
    // Each rule on every match in the text, in rule order: a later rule wins where they overlap.
    void applyRules(const QString &text, const QVector<HighlightingRule> &rules);
    // Ranges from a start to an end match, given the range format; a range still open at the end
    // of the block carries over to the next one through the block state (1 open, 0 closed).
    void applyRanges(const QString &text, const QRegularExpression &start, const QRegularExpression &end,
                     const QTextCharFormat &format);
};

// The rule set that colours G-code: prefixes before ':', G/M, N and parameter words, X/Y/Z words
// in the screen's axis colours, ';' and '(' ... ')' comments.
class Highlighter : public RuleHighlighter
{
    Q_OBJECT
public:
    // The theme comes from the given engine, else from the program's engine when there is one
    // (light without an engine).
    explicit Highlighter(QTextDocument *document, Engine *engine = nullptr);

public Q_SLOTS:
    // Takes the colours of the current theme and the screen's axis colours and rebuilds the rules;
    // the document is not highlighted again by this.
    virtual void reloadStyle() = 0;

protected:
    void highlightBlock(const QString &text) override;
    void setupColors();
    void setupFormats();
    void setupRules();
    void setFontOnFormats(const QFont &font);

    QTextCharFormat prefixFormat;
    QTextCharFormat gmWordFormat;
    QTextCharFormat parameterWordFormat;
    QTextCharFormat lineNumberWordFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat axisXFormat;
    QTextCharFormat axisYFormat;
    QTextCharFormat axisZFormat;
    QVector<HighlightingRule> highlightingRules;
    QColor m_axisColors[3];
    QColor m_gmColor, m_parameterColor, m_lineNumberColor, m_commentColor, m_prefixColor;
    QRegularExpression commentStartExpression;
    QRegularExpression commentEndExpression;
    Engine *m_engine = nullptr;
};

// The G-code editor's highlighter. Colouring a long program, or the rest of one after an edit that
// opens a '(' comment, takes seconds, and the GUI thread carries the main window (its E-stop too):
// no turn of the event loop spends more than kTurnBudgetMs on it. The lines that do not fit into
// a turn keep their colours as they are (none for lines just put in) and their states, and are
// coloured in the next turns, from a zero timer, in document order; the window repaints, timers,
// queued signals and the operator's input run in between. No event is handled inside it.
class GCodeEditorHighlighter : public Highlighter
{
    Q_OBJECT
public:
    explicit GCodeEditorHighlighter(QTextDocument *document, Engine *engine = nullptr);
    void reloadStyle() override;

    static constexpr int kTurnBudgetMs = 50;
    // Lines wait for their colours.
    bool isColouringPending() const { return m_pending; }
    // The waiting lines are being coloured now: the document's contents-changed notices meanwhile
    // come from the colouring (Qt sends one for every line coloured again), not from an edit.
    bool isColouringWaitingLines() const { return m_colouringWaiting; }
    // Nothing waiting is coloured any more (the document is being dropped).
    void stopColouring();

protected:
    void highlightBlock(const QString &text) override;

private:
    bool turnSpent();
    void waitForNextTurn();
    void colourWaitingLines();

    QElapsedTimer m_turn;
    bool m_turnOpen = false;
    bool m_pending = false;
    bool m_colouringWaiting = false;
    bool m_stopped = false;
    // The first line that waits, and the last one that must be coloured whatever the states.
    QTextCursor m_from;
    QTextCursor m_through;
    // Where the line coloured last in the current pass starts (-1: none).
    int m_lastColoured = -1;
    QTimer m_nextTurn;
};

// The G-code list's highlighter: a fixed-pitch font on every format; it colours at once, inside
// the delegate's paint.
class GCodeListHighlighter : public Highlighter
{
    Q_OBJECT
public:
    explicit GCodeListHighlighter(QTextDocument *document, Engine *engine = nullptr);
    void reloadStyle() override;

private:
    QFont m_font;
};

// Paints the rows of a G-code list through a document coloured by a GCodeListHighlighter.
class HighlighterDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The theme comes from the given engine, as for the highlighter.
    explicit HighlighterDelegate(QObject *parent = nullptr, Engine *engine = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The document the last row was painted through, with the highlighter's formats on it.
    const QTextDocument *document() const { return m_document; }

private:
    QTextDocument *m_document;
};
