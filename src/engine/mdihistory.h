#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// The operator's MDI history: the lines typed into the MDI line, newest last, each at most once,
// bounded in number. Written in the engine thread, read by the MDI line widget in any thread.
//
// The list model, its configuration node "MdiHistoryStrList" and the history window come with
// the main window.
class MdiHistoryStrList : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 50;

    explicit MdiHistoryStrList(QObject *parent = nullptr);
    ~MdiHistoryStrList() override;

    // Removes every line equal to the new one, appends it and drops the oldest beyond the size.
    void addLine(const QString &line);
    QStringList getLines() const;
    int getSize() const;
    void setSize(int size);

Q_SIGNALS:
    void historyChanged_SIG(QStringList lines);

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_size = kDefaultSize;
};
