// The link's reply walk: reply payloads from a controller become link state and signals.
// Each input gets a fresh link driven inline (no thread, no timer, no controller), in the state a
// connected link has, and walks one reply after the other as successive link cycles would.
//
// Input: byte 0 is the number of motion kits the connected controller's descriptor announces,
// byte 1 bit 0 "configured" and bit 1 "status received"; the rest is a list of replies, each a
// 2-byte little-endian length and that many bytes (fuzz/support/fuzzsupport.h).
#include "link/hardwareconnector.h"
#include "support/fuzzsupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initQt();
    if (size < 2)
        return 0;

    // Port 1: nothing listens there, and the walk never sends.
    HardwareConnector link(nullptr, 1, false);
    ZerbinDescriptor device;
    device._details.motionKitsCount = data[0];
    link.setLinkState(true, (data[1] & 1) != 0, (data[1] & 2) != 0, device);

    for (const QByteArray &reply : fuzz::splitRecords(data + 2, size - 2)) {
        if (!link.parseZerbinReply(reply))
            break; // a malformed reply ends the link: nothing after it is walked
    }
    return 0;
}
