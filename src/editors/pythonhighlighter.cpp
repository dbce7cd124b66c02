/*
 * Colours Python source in a text document. The constructor picks formats for the dark or light
 * theme and builds a list of pattern rules from them; highlightBlock then applies that list to a
 * block of text, followed by the ranges between the start and end expressions.
 */
#include "editors/pythonhighlighter.h"

#include "engine/engine.h"

SyntaxHighlighter::SyntaxHighlighter(QTextDocument *document, Engine *engine)
    : RuleHighlighter(document), commentStartExpression(QStringLiteral("/\\*")),
      commentEndExpression(QStringLiteral("\\*/"))
{
    // The theme is read once, here, so a highlighter keeps the colours it was built with.
    const bool dark = isDarkTheme(engine);
    numberFormat.setForeground(QBrush(dark ? QColor(200, 100, 100, 255) : QColor(Qt::darkRed)));
    functionFormat.setForeground(QBrush(dark ? QColor(Qt::blue).lighter(150) : QColor(Qt::blue)));
    keywordFormat.setForeground(QBrush(dark ? QColor(Qt::magenta) : QColor(Qt::darkMagenta)));
    keywordFormat.setFontWeight(QFont::Bold);
    quotationFormat.setForeground(QBrush(dark ? QColor(Qt::cyan) : QColor(Qt::darkCyan)));
    singleLineCommentFormat.setForeground(QBrush(dark ? QColor(Qt::darkGreen) : QColor(Qt::darkYellow)));
    singleLineCommentFormat.setFontItalic(true);

    const auto add = [this](const QString &pattern, const QTextCharFormat &format) {
        highlightingRules.append({QRegularExpression(pattern), format});
    };
    // Whole numbers only: the 1 in x1 is skipped, while 3.14 matches as 3 and 14.
    add(QStringLiteral("\\b[0-9]+\\b"), numberFormat);
    // The lookahead leaves the parenthesis out: in foo(x) only foo matches.
    add(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()"), functionFormat);
    for (const char *keyword :
         {"and",    "del",    "for",   "is",  "raise",   "assert", "elif",  "from", "lambda", "return",   "break",
          "else",   "global", "not",   "try", "class",   "except", "if",    "or",   "while",  "continue", "exec",
          "import", "pass",   "yield", "def", "finally", "in",     "print", "True", "False"})
        add(QStringLiteral("\\b") + QLatin1String(keyword) + QStringLiteral("\\b"), keywordFormat);
    add(QStringLiteral("\".*\""), quotationFormat);
    add(QStringLiteral("#[^\n]*"), singleLineCommentFormat);
}

void SyntaxHighlighter::highlightBlock(const QString &text)
{
    applyRules(text, highlightingRules);
    applyRanges(text, commentStartExpression, commentEndExpression, multiLineCommentFormat);
}
