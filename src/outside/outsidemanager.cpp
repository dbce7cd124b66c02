/*
 * Keeps the operator screen's widget tables under one mutex and turns an asynchronous attribute
 * read into a blocking call. getAttribute takes a number, emits the request and runs a local event
 * loop until returnAttribute_SIG brings that number back or the time-out fires. Setters replace
 * whole tables; getters hand out copies.
 */
#include "outside/outsidemanager.h"

#include "diagnostics/objectsdebugger.h"

#include <QDebug>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTimer>

OutsideManager &OutsideManager::getInstance()
{
    static OutsideManager instance;
    return instance;
}

namespace {
Q_LOGGING_CATEGORY(lcOutside, "kestrin.outside")
}

OutsideManager::OutsideManager()
{
    setObjectName(QStringLiteral("OutsideManager"));
    m_debug = ObjectsDebugger::createDebugData(QStringLiteral("OutsideManager"), ObjectDebugOutsideManager);
}

OutsideManager::~OutsideManager()
{
    KESTRIN_TRACE(m_debug, QString(), QString());
    if (m_debug)
        m_debug->deactivate();
    qCDebug(lcOutside) << "~~OutsideManager";
}

QStringList OutsideManager::getWidgetIds() const
{
    QMutexLocker lock(&m_mutex);
    return m_widgetIds;
}

void OutsideManager::setWidgetIds(const QStringList &ids)
{
    QStringList unique;
    // A repeated id keeps its first place: a, b, a becomes a, b. The lock is taken afterwards, so
    // readers wait only for the assignment.
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique << id;
    }
    QMutexLocker lock(&m_mutex);
    m_widgetIds = unique;
}

QString OutsideManager::getWidgetType(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_widgetTypes.value(id);
}

void OutsideManager::setWidgetTypes(const QMap<QString, QString> &types)
{
    QMutexLocker lock(&m_mutex);
    m_widgetTypes = types;
}

QList<QPair<QString, QString>> OutsideManager::getAttributeList(const QString &typeStr) const
{
    QMutexLocker lock(&m_mutex);
    return m_attributeLists.value(typeStr);
}

void OutsideManager::setAttributeLists(const QMap<QString, QList<QPair<QString, QString>>> &lists)
{
    QMutexLocker lock(&m_mutex);
    m_attributeLists = lists;
}

int OutsideManager::nextRequestNumber()
{
    int current = m_requestNumber.load();
    int next = 0;
    // A failed exchange reloads current, so next is worked out again from the value another thread
    // left. The caller gets the value before the step: at 10000 it receives 10000, and 0 is stored
    // for the next call.
    do {
        next = current >= kLastRequestNumber ? 0 : current + 1;
    } while (!m_requestNumber.compare_exchange_weak(current, next));
    return current;
}

QVariant OutsideManager::getAttribute(const QString &id, const QString &attribute, int timeoutMs)
{
    KESTRIN_TRACE(m_debug, QStringLiteral("start"),
                  QStringLiteral("id: ") + id + QStringLiteral(", attrib: ") + attribute);
    const int number = nextRequestNumber();
    QEventLoop loop;
    QVariant answer = QString();
    bool done = false;
    ObjectDebugData *debug = m_debug;
    // Connected before the request goes out, or a quick answer would be missed. With the loop as
    // context and a queued connection the lambda runs in the calling thread, so the captured
    // locals need no lock.
    const QMetaObject::Connection c = connect(
            this, &OutsideManager::returnAttribute_SIG, &loop,
            [number, &answer, &done, &loop, debug](int answered, const QVariant &value) {
                KESTRIN_TRACE(debug, QStringLiteral("return attrib"),
                              QStringLiteral("opNr: ") + QString::number(answered) + QStringLiteral(", result: ")
                                      + value.toString());
                // Each waiting reader receives every answer: one waiting for 7 ignores 8.
                if (answered != number || done)
                    return;
                answer = value;
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    Q_EMIT getAttributeRequest_SIG(id, attribute, number);
    KESTRIN_TRACE(m_debug, QStringLiteral("wait"), QString());
    if (!done)
        loop.exec();
    disconnect(c);
    KESTRIN_TRACE(m_debug, QStringLiteral("finish"), QString());
    // A time-out quits the loop with done still false; its empty text looks the same to the caller
    // as an answer that is empty text.
    return done ? answer : QVariant(QString());
}
