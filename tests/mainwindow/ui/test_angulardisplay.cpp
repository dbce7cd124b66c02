// Angular axes reach the operator's widgets in degrees through the angle conversions the engine
// registers for its device facade when it builds its objects; nothing here registers anything.
#include "engine/enginerig.h"

#include "machine/angleconversion.h"
#include "mainwindow/mainwindow.h"
#include "params/params.h"
#include "params/ui/toolstabledialog.h"
#include "screen/screenmanager.h"
#include "support/testutil.h"

#include <QMessageBox>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cmath>

using enginetest::EngineRig;

// The engine registers its facade for the angle conversions: with X made angular, the main
// window's tool table shows the stored π/2 as 90 degrees, and Y (linear) as stored. The test
// registers nothing itself.
TEST(AngularAxisDisplay, ToolTableOfTheWindowShowsDegrees)
{
    qRegisterMetaType<QList<QString>>("QList<QString>");
    EngineRig rig;
    MainWindow window(nullptr, rig.engine.get());
    // The screen set-up after the connection asks and warns about the bare profile's screen.
    window.screenManager()->warn = [](const QString &, const QString &) {
    };
    window.screenManager()->ask = [](const QString &, const QString &, int) {
        return int(QMessageBox::No);
    };
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.configureMachine());
    DeviceDelegat *facade = rig.facade();
    Q_EMIT facade->setAxisType_SIG(0, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axAngular; }, 5000));
    Params *params = rig.engine->getParams();
    ASSERT_TRUE(params->setToolAxisOffset(0, 4, M_PI / 2));
    ASSERT_TRUE(params->setToolAxisOffset(1, 4, M_PI / 2));

    window.showToolTableWindow();
    const QList<ToolsTableDialog *> open = window.findChildren<ToolsTableDialog *>();
    ASSERT_EQ(open.size(), 1);
    QTableWidget *t = open.first()->table();
    EXPECT_EQ(t->item(4, ToolsTableDialog::ColX)->text(), QStringLiteral("90.0000"));
    EXPECT_EQ(t->item(4, ToolsTableDialog::ColY)->text(), QString::number(M_PI / 2, 'f', 4));
    open.first()->close();

    // Back to linear: the next table shows the stored value as it is.
    Q_EMIT facade->setAxisType_SIG(0, axLinear);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axLinear; }, 5000));
    ToolsTableDialog again(nullptr, rig.engine.get());
    EXPECT_EQ(again.table()->item(4, ToolsTableDialog::ColX)->text(), QString::number(M_PI / 2, 'f', 4));
}

// The conversions follow the engine's facade while the engine lives, and forget it when the engine
// goes: an angular axis converts, and after the engine's end every axis passes through unchanged
// (no read of a facade that is gone).
TEST(AngularAxisDisplay, ConversionsEndWithTheEngine)
{
    EngineRig rig;
    ASSERT_TRUE(rig.connect());
    DeviceDelegat *facade = rig.facade();
    Q_EMIT facade->setAxisType_SIG(0, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return facade->getAxisType(0) == axAngular; }, 5000));
    EXPECT_DOUBLE_EQ(axisRadToDeg(0, M_PI), 180.0);
    EXPECT_DOUBLE_EQ(axisDegToRad(0, 90.0), M_PI / 2);
    EXPECT_EQ(axisRadToDeg(1, M_PI), M_PI); // Y stays linear

    rig.shutDown();
    EXPECT_EQ(axisRadToDeg(0, M_PI), M_PI);
    EXPECT_EQ(axisDegToRad(0, 90.0), 90.0);
}
