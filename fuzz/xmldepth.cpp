// The XML nesting check reads profile files and archive indexes before any parser: it must
// never crash or hang on any bytes, and whatever it accepts must stay within the limit for a
// parser that reads from the start.
#include "config/xmldepth.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), int(size));
    if (!xmlNestingError(xml, 32).isEmpty())
        return 0;
    // Accepted: a streaming parser never finds an element deeper than the limit.
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement && ++depth > 32)
            std::abort();
        if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return 0;
}
