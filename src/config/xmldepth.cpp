#include "config/xmldepth.h"

#include <QXmlStreamReader>

#include <algorithm>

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

// The deepest element a streaming parser reaches before the end or its first error. It reads
// the bytes as a parser does, in the encoding a byte-order mark or the XML declaration names,
// and keeps no stack of its own, so it is safe on any input.
int parsedDepth(const QByteArray &xml, int maxDepth)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            deepest = std::max(deepest, ++depth);
            if (deepest > maxDepth)
                break;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return deepest;
}

QString lexicalNestingError(const QByteArray &xml, int maxDepth)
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
            // An empty element opens no level for what follows, but lies one level down itself.
            if (depth + 1 > maxDepth)
                return QStringLiteral("XML nested deeper than %1 levels").arg(maxDepth);
            if (xml.at(end - 2) != '/')
                ++depth;
            i = end;
        }
    }
    return QString();
}

} // namespace

QString xmlNestingError(const QByteArray &xml, int maxDepth)
{
    // The lexical scan reads the bytes as ASCII markup and keeps counting past faults a
    // parser might forgive. In another encoding (UTF-16, or one the XML declaration names)
    // the bytes of a character can look like a quote and hide the tags after it from the
    // scan, so a parser's own reading is counted too; either one finding too deep refuses.
    const QString lexical = lexicalNestingError(xml, maxDepth);
    if (!lexical.isEmpty())
        return lexical;
    if (parsedDepth(xml, maxDepth) > maxDepth)
        return QStringLiteral("XML nested deeper than %1 levels").arg(maxDepth);
    return QString();
}
