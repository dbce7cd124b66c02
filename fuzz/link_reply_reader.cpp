// Fuzz target: the controller link's reply walk (ReplyReader) over arbitrary bytes. The first
// input byte chooses the controller's motion-kit count (0 to 12), the rest is the reply payload.
// A sink reads every decoded field, so a read beyond the payload shows under the sanitizers.
#include "link/replyreader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

struct TouchingSink : ReplySink
{
    double sum = 0;
    void motionKitData(const MotionKitDescriptor &k, const MotionKitMotionData &d) override
    {
        sum += k.mkNr + d.extRefPosition + d.maxFollowingError + d.homeOffToIndex;
    }
    bool bufferState(const BufferStateRecord &r) override
    {
        sum += r.freePlaces + r.motorStopMask;
        return !r.syncEvent || r.freePlaces >= 0; // a sink may end the walk
    }
    void ioPinValues(const IOPortDescriptor &, const QVector<IOPinVal> &v) override
    {
        for (const IOPinVal &x : v)
            sum += x.raw();
    }
    void probingResult(int kind, const QVector<double> &v) override
    {
        sum += kind;
        for (double x : v)
            sum += x;
    }
    void ctrlStatus(const CtrlStatusRecord &r) override { sum += r.state + r.cpuTemp + r.emcyAxisState; }
    void scopeSamples(int, int channel, const QVector<float> &s) override
    {
        sum += channel;
        for (float x : s)
            sum += x;
    }
    void firmwareDateTime(const QString &t) override { sum += t.size(); }
    void factoryCalInfo(const FactoryCalInfo &i) override { sum += i.calData.bytes[191]; }
    void testData(const TestExData &d) override { sum += d.values32b[5]; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int kits = data[0] % 13;
    const QByteArray payload = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    TouchingSink sink;
    ReplyReader(kits).walk(payload, sink);
    return 0;
}
