// Start-source texts: a script process hands back, in its connection request, the start source
// it was given on its command line; the script link reads it with actSourceFromText.
//
// Input: the text as UTF-8. A source that was read must print to a text that reads back to it.
#include "base/act.h"
#include "support/fuzzsupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ActSource source = actSourceFromText(text);
    if (int(source.type) < 0 || source.type > ActSourceType::none)
        std::abort();
    if (source.index >= 0 && actSourceFromText(actSourceText(source)) != source)
        std::abort();
    stopActSourceText(StopActSource(source, source, ActStopReason::none));
    return 0;
}
