#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVariant>

#include <atomic>

class ObjectDebugData;

// The program-wide proxy through which scripts reach the widgets of the operator screen. It
// crosses threads only by queued signals: a script command emits a request from its pool thread,
// the screen's partner object applies or answers it in the user-interface thread, and an answer
// comes back with the number of the request it answers, so several readers are told apart.
class OutsideManager : public QObject
{
    Q_OBJECT
public:
    static OutsideManager &getInstance();

    // True once the screen has set the proxy up; before that every widget command is refused.
    bool isInitialized() const { return m_initialized; }
    void setInitialized(bool initialized) { m_initialized = initialized; }

    // The ids collected when the screen was set up, without repeats, in their order.
    QStringList getWidgetIds() const;
    void setWidgetIds(const QStringList &ids);

    // The type string recorded for a widget id, empty for an unknown id.
    QString getWidgetType(const QString &id) const;
    void setWidgetTypes(const QMap<QString, QString> &types);
    // The (attribute name, value-type name) pairs of a widget type; empty for an unknown type.
    QList<QPair<QString, QString>> getAttributeList(const QString &typeStr) const;
    void setAttributeLists(const QMap<QString, QList<QPair<QString, QString>>> &lists);

    // A fresh number for one attribute read: 0 first, then counting up to 10000 and round to 0.
    // Taken atomically, so reads of several threads never share a number.
    int nextRequestNumber();
    static constexpr int kLastRequestNumber = 10000;

    // Sends a read request and waits (in a local event loop of the calling thread) for its answer;
    // an empty text when no answer comes within the time-out.
    QVariant getAttribute(const QString &id, const QString &attribute, int timeoutMs = 5000);
    // The manager's record in the object-lifetime debugger; a read that waits in its own way (a
    // script command that can be stopped) logs its steps through it as getAttribute does.
    ObjectDebugData *debugRecord() const { return m_debug; }

Q_SIGNALS:
    void setAttribute_SIG(QString widgetId, QString attribute, QVariant value);
    void getAttributeRequest_SIG(QString widgetId, QString attribute, int number);
    void returnAttribute_SIG(int number, QVariant value);

private:
    OutsideManager();
    ~OutsideManager() override;

    mutable QRecursiveMutex m_mutex;
    QStringList m_widgetIds;
    QMap<QString, QString> m_widgetTypes;
    QMap<QString, QList<QPair<QString, QString>>> m_attributeLists;
    std::atomic<bool> m_initialized{false};
    std::atomic<int> m_requestNumber{0};
    // Its record in the object-lifetime debugger, for the program's life; reads log through it.
    ObjectDebugData *m_debug = nullptr;
};
