#pragma once

#include "screen/widgetbase.h"

#include <QLabel>
#include <QWidget>

// A plain screen widget for the tests of the widget core: the common keys and ids of its own
// prefix, nothing else.
class TestScreenWidget : public QWidget, public WidgetBase
{
public:
    explicit TestScreenWidget(QWidget *parent = nullptr, bool blockKeys = false) : QWidget(parent)
    {
        blockKeyEventsDefault = blockKeys;
        makeUniqueId();
    }
    void initJson() override
    {
        WidgetBase::initJson();
        setJsonValue(QStringLiteral("typeStr"), QStringLiteral("TestScreenWidget"));
    }
    void makeUniqueId() override { makeUniqueIdWithPrefix(QStringLiteral("TestScreenWidget_")); }
};

// A WidgetBase that has no Qt widget side.
class PlainWidgetItem : public WidgetBase
{
public:
    PlainWidgetItem() { makeUniqueId(); }
    void initJson() override { WidgetBase::initJson(); }
};
