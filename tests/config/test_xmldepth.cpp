#include "config/xmldepth.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

QByteArray nested(int levels, const QByteArray &innermost = QByteArray())
{
    return QByteArray("<a>").repeated(levels) + innermost + QByteArray("</a>").repeated(levels);
}

// The same document in UTF-16 little-endian with its byte-order mark, as a parser reads it.
QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

TEST(XmlDepth, CountsTheLevelsOfEveryReading)
{
    // U+4E22 is the bytes 0x22 0x4E in UTF-16LE: to a byte scan its first byte is a double quote,
    // which would hide every tag after it until the next such byte.
    const QString quoteLike = QString(QChar(0x4E22));
    auto utf16Nested = [&](int levels) {
        return utf16(QStringLiteral("<r v=\"%1\">").arg(quoteLike) + QString::fromLatin1(nested(levels - 1))
                     + QStringLiteral("</r>"));
    };
    const struct
    {
        const char *label;
        QByteArray xml;
        bool accepted;
    } cases[] = {
            {"UTF-8 at the limit", nested(32), true},
            {"UTF-8 over the limit", nested(33), false},
            {"self-closing innermost", nested(32, "<b/>"), false},
            {"comments and CDATA hide no levels", "<!-- <a><a> --><a><![CDATA[<a><a>]]></a>", true},
            {"quotes in attribute values", "<a v='\"<a>'><b w=\"'>\"/></a>", true},
            {"UTF-16 at the limit", utf16Nested(32), true},
            {"UTF-16 with a quote-like character over the limit", utf16Nested(33), false},
            {"UTF-16 far over the limit", utf16Nested(5000), false},
            {"malformed after the levels", nested(40).left(3 * 40) + "\"'<<>", false},
            {"empty", QByteArray(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(xmlNestingError(c.xml, 32).isEmpty(), c.accepted) << xmlNestingError(c.xml, 32).toStdString();
    }
}

TEST(XmlDepth, RefusalSaysTheLimit)
{
    EXPECT_EQ(xmlNestingError(nested(300)), QStringLiteral("XML nested deeper than 256 levels"));
    EXPECT_TRUE(xmlNestingError(nested(256)).isEmpty());
}
