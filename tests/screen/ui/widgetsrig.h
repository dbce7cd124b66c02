#pragma once

#include "screen/engineuiadapter.h"
#include "screen/inputbinding.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"

#include <gtest/gtest.h>
#include <memory>

// The screen widgets' tests without a machine: the widgets bind to a UI adapter that has no
// engine (every read answers its default, no request reaches anything), never to the program's,
// and every test starts with no widget ids and no routed binding.
class DetachedWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        adapter = std::make_unique<EngineUiAdapter>(nullptr, nullptr);
        InputBinding::useAdapter(adapter.get());
    }
    void TearDown() override
    {
        InputBinding::useAdapter(nullptr);
        adapter.reset();
        ValueChangedWithArgumentManager::getInstance().clear();
        WidgetBase::clearIdMap();
    }

    std::unique_ptr<EngineUiAdapter> adapter;
};
