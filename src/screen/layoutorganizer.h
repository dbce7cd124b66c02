#pragma once

#include "screen/innerlayout.h"
#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

class QWidget;
class LayoutOrganizer;
class BoxLayout;

// What the layouts ask of the widgets that hold layouts (frames, tab pages, group box, scroll
// area, tab widget): the layout inside, edit mode and screen properties handed on, a change of
// the inner layout's kind.
namespace containers {
// The layout inside a container (for a tab widget: none, its pages are containers themselves).
LayoutOrganizer *innerLayout(QWidget *w);
// Whether w holds layouts; such a widget stays clickable in edit mode.
bool isContainer(const QWidget *w);
// Hands edit mode or a property on to what w holds; false when w holds no layout.
bool setEditMode(QWidget *w, bool on);
bool setPropertyRecursive(QWidget *w, const char *name, const QVariant &value);
// Switches the container's inner layout to another kind, keeping its widgets.
void setLayoutKind(QWidget *w, int kind);
// The container whose tree item a layout with this parent widget hangs its children under.
WidgetBase *holderOf(QWidget *layoutParent);
} // namespace containers

// Tells the screen editor that the selection changed. The editor window connects to it (queued).
class SelectionNotifier : public QObject
{
    Q_OBJECT
public:
    static SelectionNotifier &instance();
Q_SIGNALS:
    void focusOnWidget_SIG();
};

// The abstract base of every screen layout and of the splitter: the container interface through
// which the editor and its undoable edits place, locate, take and delete children (a child's
// place is a position path whose form each layout kind defines), and the program-wide edit
// state: the selection, the main layout and the widget clipboard.
class LayoutOrganizer : public WidgetBase
{
public:
    void initJson() override;
    void fromJson(const QJsonObject &json) override = 0;
    QJsonObject toJson() override = 0;

    virtual void setPropertyRecursive(const char *name, const QVariant &value) = 0;
    virtual void setEditMode(bool on) = 0;
    virtual void insertWidget(QWidget *w) = 0;
    virtual QVector<QWidget *> insertWidgets(QVector<QWidget *> widgets) = 0;
    virtual QVector<QWidget *> appendWidgets(QVector<QWidget *> widgets) = 0;
    virtual QWidget *takeWidget(QWidget *w) = 0;
    virtual QVector<int> getWidgetPosition(QWidget *w) = 0;
    virtual void insertWidgetAtPosition(const QVector<int> &path, QWidget *w) = 0;
    virtual QMap<QString, QVector<int>> getWidgetsPositions() = 0;
    virtual void restoreWidgetPosition(QMap<QString, QVector<int>> positions, QWidget *w);
    virtual void deleteWidgetAtPosition(const QVector<int> &path) = 0;
    virtual void deleteWidget(QWidget *w) = 0;
    virtual void hideSelectedWidgets() = 0;
    virtual void copy();
    virtual void cut();
    virtual void paste();

    // The layout's kind; the splitter answers -1.
    virtual int organizerKind() const { return -1; }
    virtual bool isEditMode() const = 0;

    // Selection, program-wide, GUI thread only.
    static void addToSelection(LayoutOrganizer *layout, QWidget *w);
    static void selectWidget(QWidget *w);
    static void selectOnly(LayoutOrganizer *layout, QWidget *w);
    static void unselectWidget(QWidget *w);
    static void unselectLayout(LayoutOrganizer *layout);
    static void clearSelection();
    static bool isSelected(QWidget *w);
    static bool hasSelection(LayoutOrganizer *layout);
    static int selectionCount();
    static QList<LayoutOrganizer *> selectedLayouts();
    static QList<QWidget *> selectedWidgets(LayoutOrganizer *layout);
    static void deleteSelected();
    static void notifySelectionChanged();
    static void setSelectionChanged(bool pending);
    static void setMainLayout(QWidget *layout);
    static QWidget *mainLayout();
    static QString mimeType();
    // Gives a widget just made for a palette drop the definition it has once read back, so that
    // undoing and redoing its placement re-creates the same definition.
    static void settleDefinition(QWidget *w);
    static QList<QJsonObject> clipboard();

    // The layout that holds w as a child (for a tab page, the one that holds its tab widget).
    static LayoutOrganizer *holdingLayout(QWidget *w);
    static LayoutOrganizer *fromWidget(QWidget *w);
    // The layout or container tree under the main layout, searched by id.
    static LayoutOrganizer *findLayoutById(const QString &id);

private:
    struct Entry
    {
        LayoutOrganizer *layout;
        QPointer<QWidget> widget;
    };
    static QList<Entry> &selection();
    static bool &pending();
    static QPointer<QWidget> &mainLayoutRef();
    static QList<QJsonObject> &clipboardRef();
};
