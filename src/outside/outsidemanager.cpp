#include "outside/outsidemanager.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

OutsideManager &OutsideManager::getInstance()
{
    static OutsideManager instance;
    return instance;
}

OutsideManager::OutsideManager()
{
    setObjectName(QStringLiteral("OutsideManager"));
}

QStringList OutsideManager::getWidgetIds() const
{
    QMutexLocker lock(&m_mutex);
    return m_widgetIds;
}

void OutsideManager::setWidgetIds(const QStringList &ids)
{
    QStringList unique;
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
    do {
        next = current >= kLastRequestNumber ? 0 : current + 1;
    } while (!m_requestNumber.compare_exchange_weak(current, next));
    return current;
}

QVariant OutsideManager::getAttribute(const QString &id, const QString &attribute, int timeoutMs)
{
    const int number = nextRequestNumber();
    QEventLoop loop;
    QVariant answer = QString();
    bool done = false;
    const QMetaObject::Connection c = connect(
            this, &OutsideManager::returnAttribute_SIG, &loop,
            [number, &answer, &done, &loop](int answered, const QVariant &value) {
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
    Q_EMIT getAttributeRequest_SIG(number, id, attribute);
    if (!done)
        loop.exec();
    disconnect(c);
    return done ? answer : QVariant(QString());
}
