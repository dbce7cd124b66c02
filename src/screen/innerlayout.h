#pragma once

#include "screen/widgetbase.h"

#include <QJsonObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>

class LayoutContainer;
class QBoxLayout;

// Kinds of the layout a container holds.
enum BoxLayoutEnum : int {
    FreeLayoutKind = 0,
    HorizontalLayoutKind = 1,
    VerticalLayoutKind = 2,
    GridLayoutKind = 3,
    FormLayoutKind = 4,
};

// The handle a container shares with the layout it holds: whenever the layout's id changes, the
// layout asks it to show the new name in the container's tree item.
class LayoutContainerDelegate
{
public:
    explicit LayoutContainerDelegate(LayoutContainer *c) : container(c) { }
    void updateLayoutName() const;

private:
    LayoutContainer *const container;
};

// What a container needs of the layout inside it. The layout is a screen widget (a QWidget and a
// WidgetBase) that also implements this; the container reaches it by dynamic cast.
class InnerLayout
{
public:
    virtual ~InnerLayout() = default;

    // Takes every placed widget out, in its order; the widgets lose their parent and tree item.
    virtual QVector<QWidget *> takeAllWidgets() = 0;
    // Places the widgets in this order, behind those placed already.
    virtual void addWidgets(const QVector<QWidget *> &placed) = 0;
    virtual void setContainerDelegate(const QSharedPointer<LayoutContainerDelegate> &delegate) = 0;
    virtual void setEditMode(bool on) = 0;
    virtual void setPropertyRecursive(const char *name, const QVariant &value) = 0;
    virtual bool hasWidgets() const = 0;
};

// Where layouts come from. The screen layouts and the widget factory plug in here
// (innerlayouts::install); until they do, the interim layout below is made for every kind and
// layout descriptions can name only its type strings.
namespace innerlayouts {
// An empty layout of a kind with the parent, its defaults written; null for a kind outside 0-4.
using KindMaker = std::function<QWidget *(int kind, QWidget *parent)>;
// A widget (a layout or one placed in it) from its description, as the widget factory makes it:
// throws std::invalid_argument("Unknown typeStr: ") for a type it does not know.
using DescriptionMaker = std::function<QWidget *(const QString &typeStr, QWidget *parent, const QJsonObject &json)>;

void install(KindMaker kindMaker, DescriptionMaker descriptionMaker);
// Back to the interim layouts.
void reset();

QWidget *makeLayout(int kind, QWidget *parent);
QWidget *makeFromDescription(const QString &typeStr, QWidget *parent, const QJsonObject &json);

// The type string of a layout kind ("Free Layout" ...); empty outside 0-4.
QString typeStrOf(int kind);
// The editor tree icon of a layout kind; empty outside 0-4.
QString iconPathOf(int kind);
} // namespace innerlayouts

// The least layout the containers need until the screen layouts come: a free layout leaves each
// widget at its own geometry, every other kind lines the widgets up (the grid and form kinds one
// below the other). Writes the common keys, its type string and "children".
class InterimLayout : public QWidget, public WidgetBase, public InnerLayout
{
public:
    InterimLayout(int kind, QWidget *parent);
    ~InterimLayout() override;

    int kind() const { return m_kind; }
    // The placed widgets in their order (a widget deleted elsewhere has left).
    QVector<QWidget *> widgets() const;

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QJsonObject toJson() override;
    void makeUniqueId() override;
    bool setId(const QString &id, bool toJson = true) override;

    QVector<QWidget *> takeAllWidgets() override;
    void addWidgets(const QVector<QWidget *> &placed) override;
    void setContainerDelegate(const QSharedPointer<LayoutContainerDelegate> &delegate) override;
    void setEditMode(bool on) override;
    void setPropertyRecursive(const char *name, const QVariant &value) override;
    bool hasWidgets() const override { return !widgets().isEmpty(); }

private:
    QTreeWidgetItem *treeParentItem();

    const int m_kind;
    QBoxLayout *m_line = nullptr;
    QVector<QPointer<QWidget>> m_widgets;
    QSharedPointer<LayoutContainerDelegate> m_containerDelegate;
};
