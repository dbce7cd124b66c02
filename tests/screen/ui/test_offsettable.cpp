// The work-offset table on the whole engine's parameter store: the rows and headers, typed values
// reaching the store in machine units (parameter 5201 + 20·n + axis), refused edits showing the
// store again at once, names, the active offset picked by a row header (and not marked in the table), a profile
// change, and angular axes shown in degrees by their display mode.
#include "device/devicedelegat.h"
#include "machine/angleconversion.h"
#include "machinewidgetrig.h"
#include "params/params.h"
#include "screen/offsettable.h"

#include <QHeaderView>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using machinewidgets::Rig;

namespace {

const QString kBusy = QStringLiteral("Device not in estop or idle state");

class OffsetTableTest : public ::testing::Test
{
protected:
    Params *params() const { return rig.engine()->getParams(); }
    std::unique_ptr<OffsetTable> makeTable() { return std::make_unique<OffsetTable>(nullptr, rig.engine()); }
    QStringList rowTexts(OffsetTable &t, int row)
    {
        QStringList texts;
        for (int c = 0; c < OffsetTable::kColumns; ++c)
            texts << t.item(row, c)->text();
        return texts;
    }
    static double param(Params *p, int nr) { return p->getParamValue(nr); }

    Rig rig;
    QSignalSpy warnings{rig.engine(), &Engine::warning_SIG};
};

TEST_F(OffsetTableTest, HeadersRowsAndTheStoreAtConstruction)
{
    ASSERT_TRUE(params()->setOffsetBase(3, Vector6(1.5, -2, 0.25, 0, 0, 0)));
    params()->setOffsetName(9, QStringLiteral("fixture"));
    auto t = makeTable();
    EXPECT_EQ(t->getId(), QStringLiteral("OffsetTable_1"));
    t->initJson();
    EXPECT_EQ(t->toJson().value("typeStr").toString(), QStringLiteral("OffsetTable"));
    EXPECT_TRUE(t->toJson().value("blockKeyEvents").toBool());

    ASSERT_EQ(t->rowCount(), 9);
    ASSERT_EQ(t->QTableWidget::columnCount(), 7);
    const QStringList columns{"Name", "X", "Y", "Z", "A", "B", "C"};
    const QStringList rows{"1 (G54)", "2 (G55)",   "3 (G56)",   "4 (G57)",  "5 (G58)",
                           "6 (G59)", "7 (G59.1)", "8 (G59.2)", "9 (G59.3)"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(t->horizontalHeaderItem(c)->text(), columns.at(c));
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(t->verticalHeaderItem(r)->text(), rows.at(r));
    EXPECT_EQ(rowTexts(*t, 2),
              QStringList({params()->getOffsetName(3), "1.5000", "-2.0000", "0.2500", "0.0000", "0.0000", "0.0000"}));
    EXPECT_EQ(t->item(8, 0)->text(), QStringLiteral("fixture"));
    // Parameter numbering: offset n, axis i is 5201 + 20·n + i.
    EXPECT_EQ(param(params(), 5201 + 20 * 3 + 1), -2.0);
    EXPECT_TRUE(warnings.isEmpty());

    const QMetaObject &mo = OffsetTable::staticMetaObject;
    EXPECT_STREQ(mo.superClass()->className(), "QTableWidget");
    QStringList slots;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        slots << QString::fromLatin1(mo.method(i).methodSignature());
    EXPECT_EQ(slots, (QStringList{"offsetBaseChanged_SLOT(int,Vector6)", "cellChanged_SLOT(int,int)",
                                  "vertHeaderClicked_SLOT(int)", "profileChanged_SLOT()",
                                  "offsetNameChanged_SLOT(int,QString)", "axisTypeChanged_SLOT(int,AxisType)",
                                  "axisDispRotAxisChanged_SLOT(int,DispRotAxisType)"}));
}

// In Idle a typed value reaches the store and the cell shows it in display form; G55 X 10 is
// parameter 5241, and with G55 in force the program position moves by it.
TEST_F(OffsetTableTest, TypedValueReachesTheStoreAndMovesTheProgramPosition)
{
    ASSERT_TRUE(rig.setState(Idle));
    auto t = makeTable();
    t->resize(640, 330);
    t->show();
    t->verticalHeader()->sectionClicked(1); // G55 in force
    EXPECT_EQ(params()->getWorkOffsetNr(), 2);
    const double progXBefore = params()->getProgPositionAxis(0);

    t->item(1, 1)->setText(QStringLiteral("10"));
    EXPECT_EQ(param(params(), 5241), 10.0);
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("10.0000"));
    EXPECT_DOUBLE_EQ(params()->getProgPositionAxis(0), progXBefore - 10.0);

    const struct
    {
        const char *typed;
        double stored;
        const char *shown;
    } rows[] = {{"-3.25", -3.25, "-3.2500"},
                {" 7 ", 7, "7.0000"},
                {"1e2", 100, "100.0000"},
                {"0.00001", 0.00001, "0.0000"},
                {"-0.00001", -0.00001, "0.0000"}};
    for (const auto &r : rows) {
        t->item(1, 2)->setText(QString::fromLatin1(r.typed));
        EXPECT_DOUBLE_EQ(param(params(), 5242), r.stored) << r.typed;
        EXPECT_EQ(t->item(1, 2)->text(), QString::fromLatin1(r.shown)) << r.typed;
    }
    EXPECT_FALSE(machinewidgets::saveShot(t.get(), QStringLiteral("offsettable")).isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

// Text that is no finite number, and any edit or pick in a busy state, leave the store alone and
// the row shows the store again at once; each refusal says why.
TEST_F(OffsetTableTest, RefusedEditsRestoreTheRowAtOnce)
{
    ASSERT_TRUE(params()->setOffsetBase(4, Vector6(1, 2, 3, 0, 0, 0)));
    auto t = makeTable();
    const QStringList stored = rowTexts(*t, 3);
    for (const char *typed : {"abc", "", "1,5", "inf", "-inf", "nan", "1e400", "12abc"}) {
        warnings.clear();
        t->item(3, 3)->setText(QString::fromLatin1(typed));
        EXPECT_EQ(rowTexts(*t, 3), stored) << typed;
        EXPECT_EQ(params()->getOffsetBase(4).value(2), 3.0) << typed;
        EXPECT_EQ(warnings.size(), 1) << typed;
    }

    for (EngineState busy : {Trajectory, JOG}) {
        ASSERT_TRUE(rig.setState(busy));
        warnings.clear();
        t->item(3, 1)->setText(QStringLiteral("42"));
        t->item(3, 0)->setText(QStringLiteral("renamed"));
        t->verticalHeader()->sectionClicked(2);
        EXPECT_EQ(rowTexts(*t, 3), stored) << int(busy);
        EXPECT_EQ(params()->getOffsetBase(4).value(0), 1.0);
        EXPECT_NE(params()->getOffsetName(4), QStringLiteral("renamed"));
        EXPECT_EQ(params()->getWorkOffsetNr(), 1);
        ASSERT_EQ(warnings.size(), 3) << int(busy);
        for (const auto &w : warnings)
            EXPECT_EQ(w.at(0).toString(), kBusy);
        ASSERT_TRUE(rig.setState(Idle));
    }

    // In E-stop the pick is taken: offset 3 is in force. The table marks no row for it: every
    // row header keeps the header's own font, also after a change made elsewhere.
    ASSERT_TRUE(rig.setState(EStop));
    const QFont headerFont = t->verticalHeader()->font();
    t->verticalHeader()->sectionClicked(2);
    EXPECT_EQ(params()->getWorkOffsetNr(), 3);
    params()->setWorkOffsetNr(5);
    EXPECT_TRUE(testutil::waitUntil([&] { return params()->getWorkOffsetNr() == 5; }, 30000));
    QCoreApplication::processEvents();
    for (int r = 0; r < 9; ++r) {
        const QTableWidgetItem *header = t->verticalHeaderItem(r);
        ASSERT_TRUE(header) << r;
        EXPECT_FALSE(header->font().bold()) << r;
        EXPECT_EQ(header->data(Qt::FontRole), QVariant()) << r;
    }
    EXPECT_FALSE(headerFont.bold());
}

TEST_F(OffsetTableTest, NamesAreStoredAndAnEmptyNameBringsTheStoredOneBack)
{
    auto t = makeTable();
    t->item(0, 0)->setText(QStringLiteral("vice"));
    EXPECT_EQ(params()->getOffsetName(1), QStringLiteral("vice"));
    t->item(0, 0)->setText(QString());
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("vice"));
    EXPECT_EQ(params()->getOffsetName(1), QStringLiteral("vice"));
    // A name set elsewhere shows.
    params()->setOffsetName(2, QStringLiteral("clamp"));
    EXPECT_TRUE(testutil::waitUntil([&] { return t->item(1, 0)->text() == QStringLiteral("clamp"); }, 30000));
}

// After a profile change the values read 0.0000 until the store reports them; names at once.
TEST_F(OffsetTableTest, ProfileChangeRebuildsTheItems)
{
    ASSERT_TRUE(params()->setOffsetBase(1, Vector6(5, 0, 0, 0, 0, 0)));
    auto t = makeTable();
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("5.0000"));
    params()->setOffsetName(6, QStringLiteral("next"));
    // The old item is marked: a new one may be allocated where the old one was.
    t->item(0, 1)->setData(Qt::UserRole + 77, QStringLiteral("old item"));
    Q_EMIT rig.engine()->profileChanged_SIG();
    EXPECT_FALSE(t->item(0, 1)->data(Qt::UserRole + 77).isValid());
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("0.0000"));
    EXPECT_EQ(t->item(5, 0)->text(), QStringLiteral("next"));
    EXPECT_EQ(t->rowCount(), 9);
    t->offsetBaseChanged_SLOT(1, params()->getOffsetBase(1));
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("5.0000"));
    // The header click is still connected once.
    ASSERT_TRUE(rig.setState(Trajectory));
    warnings.clear();
    t->verticalHeader()->sectionClicked(0);
    EXPECT_EQ(warnings.size(), 1);
}

// With axis A angular, typed degrees are stored as radians and shown back by the axis's display
// mode; a change of the axis type or mode rewrites every row.
TEST_F(OffsetTableTest, AngularAxisInDegreesByItsDisplayMode)
{
    ASSERT_TRUE(rig.rig.connect());
    DeviceDelegat *facade = rig.rig.facade();
    setAngleConversionDevice(facade);
    struct Unregister
    {
        ~Unregister() { setAngleConversionDevice(nullptr); }
    } unregister;

    ASSERT_TRUE(params()->setOffsetBase(7, Vector6(0, 0, 0, 3 * M_PI / 2, 0, 0)));
    auto t = makeTable();
    EXPECT_EQ(t->item(6, 4)->text(), QString::number(3 * M_PI / 2, 'f', 4)); // linear: as stored

    Q_EMIT facade->setAxisType_SIG(3, axAngular);
    ASSERT_TRUE(testutil::waitUntil([&] { return t->item(6, 4)->text() == QStringLiteral("270.0000"); }, 30000))
            << t->item(6, 4)->text().toStdString();
    Q_EMIT facade->setAxisDispRotAxis_SIG(3, dispRotMinus2Pi2Pi);
    ASSERT_TRUE(testutil::waitUntil([&] { return t->item(6, 4)->text() == QStringLiteral("-90.0000"); }, 30000))
            << t->item(6, 4)->text().toStdString();

    ASSERT_TRUE(rig.setState(Idle));
    t->item(0, 4)->setText(QStringLiteral("90"));
    EXPECT_DOUBLE_EQ(params()->getOffsetBase(1).value(3), M_PI / 2);
    EXPECT_EQ(t->item(0, 4)->text(), QStringLiteral("90.0000"));
    // B stays linear.
    t->item(0, 5)->setText(QStringLiteral("90"));
    EXPECT_EQ(params()->getOffsetBase(1).value(4), 90.0);
}

} // namespace
