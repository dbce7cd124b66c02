// Controller descriptors: the payloads of the new-style (record 29) and old-style (85 bytes)
// descriptor replies, read into a descriptor whose texts the program then shows.
//
// Input: byte 0 bit 0 chooses the old-style reader; the rest is the reply payload.
#include "link/discovery.h"
#include "link/zerbindescriptor.h"
#include "support/fuzzsupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    if (size < 1)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), int(size - 1));
    ZerbinDescriptor descriptor;
    const bool read
            = (data[0] & 1) ? readOldStyleDescriptor(payload, descriptor) : readNewStyleDescriptor(payload, descriptor);
    if (!read)
        return 0;
    descriptor._details.modelText();
    descriptor._details.cpuModelText();
    descriptor._details.fpgaVersionText();
    return 0;
}
