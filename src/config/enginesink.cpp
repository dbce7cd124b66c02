#include "config/enginesink.h"

#include "config/configlog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

namespace {

// Every installed sink in order of installation; the last one is in use. A list rather than
// one pointer so that a sink removed out of order never leaves a destroyed one in place.
struct Installed
{
    QMutex mutex;
    QVector<EngineSink *> sinks;
};

Installed &installed()
{
    static Installed instance;
    return instance;
}

} // namespace

EngineSink::~EngineSink() = default;

ConfigProvider::~ConfigProvider() = default;

void installEngineSink(EngineSink *sink)
{
    if (!sink)
        return;
    Installed &i = installed();
    QMutexLocker lock(&i.mutex);
    i.sinks.removeAll(sink);
    i.sinks.append(sink);
}

void removeEngineSink(EngineSink *sink)
{
    Installed &i = installed();
    QMutexLocker lock(&i.mutex);
    i.sinks.removeAll(sink);
}

EngineSink *engineSink()
{
    Installed &i = installed();
    QMutexLocker lock(&i.mutex);
    return i.sinks.isEmpty() ? nullptr : i.sinks.last();
}

void sinkWarning(const QString &text)
{
    if (EngineSink *sink = engineSink())
        sink->warning(text);
    else
        qCWarning(lcConfig).noquote() << text;
}

void sinkInfo(const QString &text)
{
    if (EngineSink *sink = engineSink())
        sink->info(text);
    else
        qCInfo(lcConfig).noquote() << text;
}
