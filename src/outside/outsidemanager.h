#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>
#include <QVariant>

#include <atomic>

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

    // A fresh number for one attribute read.
    int nextRequestNumber() { return ++m_requestNumber; }

Q_SIGNALS:
    void setAttribute_SIG(QString widgetId, QString attribute, QVariant value);
    void getAttributeRequest_SIG(int number, QString widgetId, QString attribute);
    void returnAttribute_SIG(int number, QVariant value);

private:
    OutsideManager();

    mutable QRecursiveMutex m_mutex;
    QStringList m_widgetIds;
    std::atomic<bool> m_initialized{false};
    std::atomic<int> m_requestNumber{0};
};
