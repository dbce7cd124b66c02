#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"
#include "screen/widgetbasedelegate.h"

#include <QFont>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QSet>
#include <QSharedPointer>
#include <QSizePolicy>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QWidget;
class TableWidgetsFactory;

// One row of the screen editor's property table: a caption and its editor widget. A caption of
// "classLabel" marks the header row of a class.
using EditorRow = QPair<QString, QWidget *>;

// The common base of every widget an operator can place on a screen. Keeps the widget's whole
// definition in one JSON store, gives it an id unique since the last screen load, and is the
// widget's item in the editor's widget tree. The Qt widget side comes from the concrete class
// (a Qt widget class first, WidgetBase second) and is reached by a run-time cast; on an object
// that is no QWidget, everything touching geometry, policies, margins or painting does nothing.
class WidgetBase : public QTreeWidgetItem
{
public:
    WidgetBase();
    ~WidgetBase() override;

    bool operator<(const QTreeWidgetItem &other) const override;

    // Writes the common keys with their current values; every override calls it first.
    virtual void initJson() = 0;
    // Applies the common keys; every override calls it first.
    virtual void fromJson(const QJsonObject &json);
    virtual QJsonObject toJson();
    virtual QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent);
    virtual void makeUniqueId();
    // Refuses (false, nothing changed) an id another live widget registered since the last
    // screen load holds; a widget may always take again the id its store holds.
    virtual bool setId(const QString &id, bool toJson = true);
    // Lets go of the id in the map while the store keeps it, so that another widget may take it;
    // setId with the stored id takes it back. Several widgets may have let go at once.
    void releaseId();

    void setJsonValue(const QString &key, const QJsonValue &value);
    QJsonValue getJsonValue(const QString &key) const;
    QString getId() const;
    bool getBlockKeyEvents() const;
    void setQtProperty(const QByteArray &name, const QVariant &value);
    // The font as the widget shows it: the screen file's or the editor's font within the largest
    // a screen shows (screen/screenextent.h), one made smaller said once for the screen. The
    // widget's "font" key keeps the font as given.
    QFont shownFont(const QFont &font);

    void setGroup(const QString &group, bool toJson = true);
    void setCss(const QString &css, bool toJson = true);
    void setBlockKeyEvents(bool block, bool toJson = true);
    void setGeometry(const QRect &rect, bool toJson = true);
    void setHorizontalSizePolicy(QSizePolicy::Policy policy, bool toJson = true);
    void setVerticalSizePolicy(QSizePolicy::Policy policy, bool toJson = true);
    void setMinimumWidth(int w, bool toJson = true);
    void setMinimumHeight(int h, bool toJson = true);
    void setLeftMargin(int m, bool toJson = true);
    void setRightMargin(int m, bool toJson = true);
    void setTopMargin(int m, bool toJson = true);
    void setBottomMargin(int m, bool toJson = true);

    void updateTreeTexts();
    void updateWidget();
    void updateParent();

    QSharedPointer<WidgetBaseDelegate> getDelegate() const { return delegate; }

    // Binding target choosers (modal dialogs). kind 0: an input (name = record key), 1: an output
    // (name = event name).
    IOPinDescriptor choosePinDesc(int kind, const QString &name);
    IOSignalDescriptor chooseSigDesc(const QString &name);
    int chooseParamNr(int kind, const QString &name);
    ScriptNameAndLocation chooseScript();
    // Asks for a script file (caption, start folder, filter); the file dialog unless replaced.
    static std::function<QString(const QString &, const QString &, const QString &)> scriptFilePicker;
    // The script a chosen file names: its base name and the scripts folder it lies in. An empty
    // name when the path is empty or is outside both scripts folders (`outside` then set).
    static ScriptNameAndLocation scriptFromPath(const QString &path, bool *outside = nullptr);
    // A script name an output may run: empty (no script) or one plain file name, without a folder
    // separator, a drive, "." or "..", or a control character. Screen files travel between
    // machines, so a name read from one is checked before it is bound.
    static bool isPlainScriptName(const QString &name);

    // Appends a row unless one of that caption is there already (a base class's row wins);
    // a refused row's editor is deleted. Header rows ("classLabel") are always appended.
    static bool appendEditorRow(QList<EditorRow> &rows, const QString &caption, QWidget *editor);

    static void clearIdMap();
    // The ids and value bindings of the widgets that exist, set aside for a screen build: the
    // build starts from none, so its widgets may take the ids the screen shown holds. When the
    // build fails, restore() gives them back, and the screen that stays shown keeps its ids and
    // follows its parameters, pins and signals again; a widget destroyed meanwhile is left out.
    class SetAside
    {
    public:
        SetAside();
        ~SetAside();
        SetAside(const SetAside &) = delete;
        SetAside &operator=(const SetAside &) = delete;
        void restore();

    private:
        struct Taken;
        std::unique_ptr<Taken> taken;
    };
    static QSizePolicy::Policy policyFromInt(int value);
    static QString encodeGeometry(const QRect &rect);
    static QRect decodeGeometry(const QString &text);
    // The live widget registered under `id` since the last screen load, or null.
    static WidgetBase *findById(const QString &id);
    static int idMapSize();

    QWidget *qwidget();
    const QWidget *qwidget() const;

protected:
    // Takes the lowest free "<prefix><n>", n = 1, 2, ...
    void makeUniqueIdWithPrefix(const QString &prefix);

    bool blockKeyEventsDefault = false;

private:
    // After a minimum size was applied: stores the geometry when the widget grew to it.
    void storeGrownGeometry(const QWidget *w, const QRect &before);

    QSharedPointer<WidgetBaseDelegate> delegate;
    QJsonObject jsonStore;

    // Forgets and records this widget's id in both maps.
    void forgetId();
    void recordId(const QString &id);

    // The widgets destroyed while ids and bindings are set aside (SetAside), which are not given
    // back; null while nothing is set aside.
    static QSet<const WidgetBase *> *destroyedWhileSetAside;

    static QMap<WidgetBase *, QString> widgetIds;
    // The same entries by id, so that a look-up or a new widget's unique id does not walk every
    // widget of the screen (a screen of many widgets is built and torn down in one go).
    static QHash<QString, QVector<WidgetBase *>> widgetsById;
    static const QStringList qtPropertyKeys;
};
