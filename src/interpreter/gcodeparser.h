#pragma once

#include "segments/codeword.h"

#include <QObject>
#include <QString>

// Splits one line of G-code into its words: a code letter and the parsed expression of the text
// up to the next code letter. Blanks, "(...)" comments, ";" comments and "%" are removed first;
// each parenthesised comment is removed on its own, so "G1 X10 (a) Y5 (b)" keeps Y5.
//
// A parser holds no state between lines; one parser serves the lines of one thread. The tables
// it reads (code letters, operator names) are static and read-only, so parsers on several
// threads run side by side.
class GCodeParser : public QObject
{
    Q_OBJECT
public:
    explicit GCodeParser(QObject *parent = nullptr);

    // True when the line was split into words (an empty or comment-only line gives no words);
    // false on a syntax error, which is logged and announced by parseError_SIG. Never throws.
    bool parse(const QString &line, GCodeWords &words);

    // Position of the first character of the mask that is not "@", -1 when there is none.
    // Logs "Syntax error: unknown exp" when that character is not a code letter.
    int findNextCode(const QString &mask, bool &error) const;
    // The text with every outermost bracket pair and its content replaced by "@"; sets error on
    // an unopened, empty or unclosed bracket.
    QString replaceBracketsWitAt(const QString &text, bool &error) const;
    // The code mask of a cleaned line: "@" wherever a word cannot start.
    QString makeCodeMask(const QString &line, bool &error) const;
    // The mask with every occurrence of the name (any case) masked. With keepAxisLetter (ASIN,
    // ACOS, ATAN) an occurrence that follows neither the line start nor a code letter keeps its
    // A: X10ASIN[0.5] is X10 and A with SIN[0.5].
    static QString maskOperator(const QString &mask, const QString &name, bool keepAxisLetter);

    // The line with blanks, comments and "%" removed, as the parser sees it.
    static QString cleanLine(const QString &line);

Q_SIGNALS:
    void parseError_SIG(QString line);

private:
    // Builds the code mask of a cleaned line in place; false on a bracket error (logged as from
    // `function`).
    static bool buildMask(QChar *mask, int size, const char *function);
    bool failed(const QString &line, const char *function, const char *message);
    static void maskOperatorInPlace(QChar *mask, int size, QStringView name, bool keepAxisLetter);
    static bool replaceBracketsInPlace(QChar *text, int size, const char *function);
    static int findNextCodeIn(const QChar *mask, int from, int size);
};
