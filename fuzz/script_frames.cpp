// Fuzz target: the script link's frame reader and connection-request parser, over bytes that a
// script connection can send.
#include "config/textexception.h"
#include "scripting/connectionrequestmessage.h"
#include "scripting/scriptframe.h"

#include <cstdint>
#include <cstdlib>

namespace {

void parseRequest(const QString &text)
{
    try {
        const ConnectionRequestMessage request(text);
        if (request.commInstance <= 0 || request.appNr < 0 || request.requestParts.size() != 5)
            std::abort();
    } catch (const TextException &) {
        // Not a request: the controller takes it as a command message.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the pieces in which the stream arrives.
    const int chunk = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

    ScriptFrameReader reader;
    QStringList payloads;
    bool broken = false;
    for (int at = 0; at < stream.size(); at += chunk) {
        const int before = payloads.size();
        const bool ok = reader.feed(stream.mid(at, chunk), &payloads);
        // Once broken, the reader never delivers again.
        if (broken && (ok || payloads.size() != before))
            std::abort();
        broken = broken || !ok;
    }
    for (const QString &payload : qAsConst(payloads)) {
        if (payload.size() > kMaxScriptFrameLength)
            std::abort();
        // A delivered payload framed again reads back as itself.
        ScriptFrameReader again;
        QStringList back;
        if (!again.feed(encodeScriptFrame(payload), &back) || back != QStringList{payload})
            std::abort();
        parseRequest(payload);
    }
    parseRequest(QString::fromUtf8(stream));
    return 0;
}
