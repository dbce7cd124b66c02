#pragma once

#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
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

    int highlightedBlockCount() const { return m_highlightedBlockCount; }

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
    quint32 eventPassInterval = 100;
    quint32 m_highlightedBlockCount = 0;
    bool processEventsWhileHighlighting = false;
    Engine *m_engine = nullptr;
};

// The G-code editor's highlighter: lets the window's timers and paints run every 100 blocks while
// a long program is highlighted (input events wait).
class GCodeEditorHighlighter : public Highlighter
{
    Q_OBJECT
public:
    explicit GCodeEditorHighlighter(QTextDocument *document, Engine *engine = nullptr);
    void reloadStyle() override;
};

// The G-code list's highlighter: a fixed-pitch font on every format, no event passes.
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
