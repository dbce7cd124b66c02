#include "settings/ui/settingsrig.h"
#include "settings/workoffsets.h"

#include "device/devicedelegat.h"
#include "params/params.h"
#include "simulator/zerbinctrlmanager.h"
#include "simulator/zerbinsimulator.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

using settingstest::child;
using testutil::waitUntil;

namespace {

class WorkOffsets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params = rig.engine()->getParams();
        ASSERT_NE(params, nullptr);
        ASSERT_TRUE(params->setOffsetBase(2, Vector6(1, 1.23456789, 3, 0, 0, 0)));
        window = std::make_unique<OffsetsConfigWidget>(nullptr, rig.engine());
    }

    QTableWidgetItem *cell(int row, int column) const { return window->table()->item(row, column); }

    settingstest::Rig rig;
    Params *params = nullptr;
    std::unique_ptr<OffsetsConfigWidget> window;
};

TEST_F(WorkOffsets, AnEditedCellStoresOnlyItsOwnAxis)
{
    EXPECT_EQ(cell(1, 2)->text(), QStringLiteral("1.2346"));
    cell(1, 1)->setText(QStringLiteral("12.5"));
    const Vector6 stored = params->getOffsetBase(2);
    EXPECT_DOUBLE_EQ(stored.value(0), 12.5);
    EXPECT_DOUBLE_EQ(stored.value(1), 1.23456789); // not the rounded 1.2346 on show
    EXPECT_EQ(cell(1, 1)->text(), QStringLiteral("12.5000"));

    cell(1, 3)->setText(QStringLiteral("3,5"));
    EXPECT_DOUBLE_EQ(params->getOffsetBase(2).value(2), 3);
    EXPECT_EQ(cell(1, 3)->text(), QStringLiteral("3.0000"));

    const QString name = params->getOffsetName(2);
    cell(1, 0)->setText(QString());
    EXPECT_EQ(cell(1, 0)->text(), name);
    EXPECT_EQ(params->getOffsetName(2), name);
    cell(1, 0)->setText(QStringLiteral("Vice"));
    EXPECT_EQ(params->getOffsetName(2), QStringLiteral("Vice"));
}

TEST_F(WorkOffsets, EachOffsetRowHasItsLabelFieldAndZeroButton)
{
    const struct
    {
        const char *label, *text, *field, *zero, *zeroText;
    } rows[] = {
            {"label", "axis X", "edOffsetX", "zeroX", "Zero X axis"},
            {"label_2", "axis Y", "edOffsetY", "zeroY", "Zero Y axis"},
            {"label_3", "axis Z", "edOffsetZ", "zeroZ", "Zero Z axis"},
            {"label_6", "axis A", "edOffsetA", "zeroA", "Zero A axis"},
            {"label_5", "axis B", "edOffsetB", "zeroB", "Zero B axis"},
            {"label_4", "axis C", "edOffsetC", "zeroC", "Zero C axis"},
    };
    auto *form = window->findChild<QFormLayout *>(QStringLiteral("formLayout"));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->rowCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const auto &r = rows[i];
        auto *label = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
        ASSERT_NE(label, nullptr) << r.label;
        EXPECT_EQ(label->objectName(), QLatin1String(r.label));
        EXPECT_EQ(label->text(), QLatin1String(r.text));
        auto *row = form->itemAt(i, QFormLayout::FieldRole)->layout();
        ASSERT_NE(row, nullptr) << r.label;
        EXPECT_EQ(row->objectName(), QStringLiteral("horizontalLayout_%1").arg(i + 2));
        EXPECT_EQ(row->itemAt(0)->widget(), child<QLineEdit>(window.get(), r.field));
        auto *zero = child<QPushButton>(window.get(), r.zero);
        EXPECT_EQ(row->itemAt(1)->widget(), zero);
        EXPECT_EQ(zero->text(), QLatin1String(r.zeroText));
    }
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(testutil::artefactPath(QStringLiteral("work-offsets.png"))));
}

TEST_F(WorkOffsets, RowHeaderSelectsTheActiveBase)
{
    window->table()->verticalHeader()->sectionClicked(2);
    EXPECT_EQ(params->getWorkOffsetNr(), 3);
    EXPECT_TRUE(waitUntil(
            [&] { return child<QLabel>(window.get(), "actBaseL")->text() == QLatin1String("Actual offset base: 3"); }));
}

TEST_F(WorkOffsets, EditsOutsideEstopAndIdleOnlyWarn)
{
    ASSERT_TRUE(rig.setState(JOG));
    QSignalSpy warnings(rig.engine(), &Engine::warning_SIG);
    cell(1, 1)->setText(QStringLiteral("7"));
    window->table()->verticalHeader()->sectionClicked(4);
    EXPECT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("Device not in estop or idle state"));
    EXPECT_DOUBLE_EQ(params->getOffsetBase(2).value(0), 1);
    EXPECT_NE(params->getWorkOffsetNr(), 5);
}

TEST_F(WorkOffsets, AProfileChangeRefillsTheRowsFromTheStore)
{
    params->setOffsetName(4, QStringLiteral("Fixture"));
    ASSERT_TRUE(params->setOffsetBase(4, Vector6(0, 0, -20, 0, 0, 0)));
    Q_EMIT rig.engine()->profileChanged_SIG();
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(3, 0)->text(), QStringLiteral("Fixture"));
    EXPECT_EQ(cell(3, 3)->text(), QStringLiteral("-20.0000"));
    EXPECT_EQ(cell(1, 2)->text(), QStringLiteral("1.2346"));
}

// As the operator types into a field: its text replaced, the cursor left in it, no Return.
void typeWithoutReturn(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QMessageBox *notTakenBox(QWidget *window)
{
    QMessageBox *box = window->findChild<QMessageBox *>(QStringLiteral("editsNotTaken"));
    return box && box->isVisible() ? box : nullptr;
}

// The active offsets typed into the edits and not applied stay when the store shows what they were
// typed over again; when the values under them change (another base made active), the edits show
// the new ones and a box names what was typed, not taken. A text that is no number drops every
// typed value at its end of editing, as it always did, without a box.
TEST_F(WorkOffsets, TypedOffsetsStayOverTheSameValuesAndAreSaidNotTakenWhenTheValuesChange)
{
    window->show();
    auto *x = child<QLineEdit>(window.get(), "edOffsetX");
    auto *y = child<QLineEdit>(window.get(), "edOffsetY");
    typeWithoutReturn(x, QStringLiteral("7.5"));
    // Shown again unchanged (as every announcement of a reconnection does).
    Q_EMIT rig.facade()->axisTypeChanged_SIG(0, AxisType(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(x->text(), QStringLiteral("7.5"));
    EXPECT_TRUE(x->isModified());
    EXPECT_EQ(notTakenBox(window.get()), nullptr);

    // Base 2 made active: its offsets under the typed one.
    window->table()->verticalHeader()->sectionClicked(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return y->text() == QLatin1String("1.2346"); }));
    EXPECT_EQ(x->text(), QStringLiteral("1.0000"));
    EXPECT_FALSE(x->isModified());
    QMessageBox *box = notTakenBox(window.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Typed but not yet confirmed, and not taken: the value it was typed over "
                                          "changed meanwhile: axis X: 7.5"));
    EXPECT_TRUE(window->grab().save(testutil::artefactPath(QStringLiteral("work-offsets-not-taken.png"))));
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(params->getOffsetBase(2).value(0), 1);

    typeWithoutReturn(x, QStringLiteral("4"));
    typeWithoutReturn(y, QStringLiteral("abc"));
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_EQ(x->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(y->text(), QStringLiteral("1.2346"));
    EXPECT_EQ(notTakenBox(window.get()), nullptr);
}

// The operator's path: 7.5 typed into "axis X" and not applied; the link drops and is connected
// again (as the reconnect prompt's Retry does), which announces every value again: the field still
// holds 7.5, unconfirmed, nothing said against it, and Apply stores it. On the engine and its
// simulator.
TEST(WorkOffsetsOverAReconnection, ATypedOffsetStaysThroughALostLinkAndApplyStoresIt)
{
    settingstest::Rig rig;
    ASSERT_TRUE(rig.rig.connect());
    OffsetsConfigWidget w(nullptr, rig.engine());
    w.show();
    auto *x = child<QLineEdit>(&w, "edOffsetX");
    ASSERT_EQ(x->text(), QStringLiteral("0.0000"));
    typeWithoutReturn(x, QStringLiteral("7.5"));
    QSignalSpy axisTypes(rig.facade(), &DeviceDelegat::axisTypeChanged_SIG);

    ZerbinSimulatorManager *simulators = rig.rig.engine->getSimulatorManager();
    simulators->setSimulatorEnable(false);
    ASSERT_TRUE(waitUntil([&] { return rig.rig.rec.lost >= 1; }, 60000));
    simulators->setSimulatorEnable(true);
    ASSERT_TRUE(waitUntil([&] { return simulators->getSimulator() && simulators->getSimulator()->isBuilt(); }, 30000));
    ASSERT_TRUE(rig.rig.connect());
    // The new connection's announcements have reached the window (the axis types among them).
    rig.settleDevice();
    rig.settleEngine();
    EXPECT_GT(axisTypes.count(), 0);
    EXPECT_EQ(x->text(), QStringLiteral("7.5"));
    EXPECT_TRUE(x->isModified());
    EXPECT_EQ(notTakenBox(&w), nullptr);

    QTest::mouseClick(child<QPushButton>(&w, "workOffsetApplyButton"), Qt::LeftButton);
    Params *params = rig.engine()->getParams();
    EXPECT_DOUBLE_EQ(params->getWorkOffset().value(0), 7.5);
    ASSERT_TRUE(waitUntil([&] { return x->text() == QLatin1String("7.5000"); }));
    EXPECT_FALSE(x->isModified());
    EXPECT_EQ(notTakenBox(&w), nullptr);
}

} // namespace
