#pragma once

#include "screen/innerlayout.h"
#include "screen/widgetbase.h"

#include <QSharedPointer>

// The common part of the screen widgets that hold one layout in which the operator places further
// widgets (the frame, the tab page). A concrete container is a Qt widget first and this second;
// it decides where the layout sits (getLayout, replaceLayout, layoutFromJson). The container's
// tree item stands for the layout too: column 2 shows the layout's id and kind, and the placed
// widgets hang under the container's item.
class LayoutContainer : public WidgetBase
{
public:
    LayoutContainer();
    ~LayoutContainer() override;

    // The layout widget now held, or null.
    virtual QWidget *getLayout() = 0;
    virtual void updateLayoutName();
    // Puts `newLayout` where `oldLayout` was and deletes `oldLayout` (when there is one).
    virtual void replaceLayout(QWidget *oldLayout, QWidget *newLayout) = 0;
    // When json "layout" is an object, replaces the layout by one built from it. The new layout
    // is built first: when that fails (an unknown type string), the old one stays and the
    // failure passes on.
    virtual void layoutFromJson(const QJsonObject &json) = 0;

    // Replaces the layout by an empty one of `kind`, the placed widgets moved over in their order.
    // The current kind, a kind outside 0-4 or a layout that cannot be made changes nothing.
    void changeLayout(int kind);
    // The editor's setter of "layout type".
    void setLayoutType(const int &kind, bool toJson);
    void setEditMode(bool on);
    void setPropertyRecursive(const char *name, const QVariant &value);

    int getLayoutType() const { return layoutType; }
    InnerLayout *innerLayout();
    QSharedPointer<LayoutContainerDelegate> getContainerDelegate() const { return containerDelegate; }

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;

protected:
    // Builds the layout a description names, under a holder that is dropped with whatever was
    // built when the build fails; the built layout is handed back parented to `owner`.
    QWidget *buildLayoutFrom(const QJsonObject &layoutJson, QWidget *owner);
    // After a new layout is in place: the delegate, the tree (placed widgets under this item).
    void adoptLayout(QWidget *layout);
    void setLayoutIcon(int kind);

    int layoutType = FreeLayoutKind;

private:
    QSharedPointer<LayoutContainerDelegate> containerDelegate;
};
