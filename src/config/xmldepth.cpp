#include "config/xmldepth.h"

namespace {

// Index just past the '>' that closes the markup starting at `from`, skipping quoted
// attribute values; -1 when the text ends first. *sawBracket tells whether a '[' appeared
// outside quotes (the internal subset of a document type declaration).
int endOfTag(const QByteArray &xml, int from, bool *sawBracket)
{
    char quote = 0;
    for (int i = from; i < xml.size(); ++i) {
        const char c = xml.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            if (sawBracket)
                *sawBracket = true;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return -1;
}

int skipPast(const QByteArray &xml, int from, const char *terminator)
{
    const int at = xml.indexOf(terminator, from);
    return at < 0 ? -1 : at + int(qstrlen(terminator));
}

} // namespace

QString xmlNestingError(const QByteArray &xml, int maxDepth)
{
    int depth = 0;
    int i = 0;
    while (i >= 0 && i < xml.size()) {
        i = xml.indexOf('<', i);
        if (i < 0)
            break;
        const char *at = xml.constData() + i;
        const int left = xml.size() - i;
        if (left >= 4 && qstrncmp(at, "<!--", 4) == 0) {
            i = skipPast(xml, i + 4, "-->");
        } else if (left >= 9 && qstrncmp(at, "<![CDATA[", 9) == 0) {
            i = skipPast(xml, i + 9, "]]>");
        } else if (left >= 2 && qstrncmp(at, "<?", 2) == 0) {
            i = skipPast(xml, i + 2, "?>");
        } else if (left >= 2 && qstrncmp(at, "<!", 2) == 0) {
            bool subset = false;
            i = endOfTag(xml, i + 2, &subset);
            if (subset)
                return QStringLiteral("XML document type declarations with an internal subset are not accepted");
        } else if (left >= 2 && at[1] == '/') {
            // A stray end tag never lowers the count below zero: a parser stops at it anyway.
            if (depth > 0)
                --depth;
            i = endOfTag(xml, i + 2, nullptr);
        } else {
            const int end = endOfTag(xml, i + 1, nullptr);
            if (end < 0)
                break;
            if (xml.at(end - 2) != '/' && ++depth > maxDepth)
                return QStringLiteral("XML nested deeper than %1 levels").arg(maxDepth);
            i = end;
        }
    }
    return QString();
}
