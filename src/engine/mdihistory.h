#pragma once

#include "config/qobjectconf.h"

#include <QMutex>
#include <QStringList>

class ConfigList;

// The operator's MDI history: the lines typed into the MDI line, newest last, each at most once,
// bounded in number. Written in the engine thread, read by the MDI line widget in any thread.
//
// The profile keeps it in the node "MdiHistoryStrList": "ListSize" and one "ListElem_<i>" per line,
// oldest first. The MDI line shows it in an MdiHistoryListView (screen/mdihistorylistview.h).
class MdiHistoryStrList : public QObjectConf
{
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 20;

    explicit MdiHistoryStrList(QObject *parent = nullptr);
    ~MdiHistoryStrList() override;

    // Removes every line equal to the new one, appends it and, when the list is then longer than
    // the size, drops the oldest line (one per call).
    void addLine(const QString &line);
    QStringList getLines() const;
    QStringList getList() const { return getLines(); }
    int getSize() const;
    void setSize(int size);

    ConfigList *getConfig() override;
    // Restores the lines from the history's node, given itself or as a child of the given node,
    // whole (longer than the size, duplicates kept): a "ListSize" that is not a decimal integer leaves them as they are
    // (logged); a negative one empties them; an index without its element is skipped.
    void setConfig(ConfigList *config) override;
    // The history re-broadcasts nothing.
    void emitAllValues() override { }
    void setDefaultConfigName() override;

Q_SIGNALS:
    void historyChanged_SIG(QStringList lines);

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_size = kDefaultSize;
};
