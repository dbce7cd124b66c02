#pragma once

#include "screen/gcodehighlighter.h"

// Colours a Python script: whole numbers, names before '(', keywords, double-quoted strings,
// '#' comments and '/*' ... '*/' ranges over several lines (those left plain). The theme is read
// once, at construction.
class SyntaxHighlighter : public RuleHighlighter
{
    Q_OBJECT
public:
    // The theme of the given engine, else of the program's engine (light without one), read once.
    explicit SyntaxHighlighter(QTextDocument *document, Engine *engine = nullptr);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> highlightingRules;
    QRegularExpression commentStartExpression;
    QRegularExpression commentEndExpression;
    QTextCharFormat keywordFormat;
    QTextCharFormat numberFormat;
    QTextCharFormat singleLineCommentFormat;
    QTextCharFormat multiLineCommentFormat;
    QTextCharFormat quotationFormat;
    QTextCharFormat functionFormat;
};
