// Values of a profile's screen that no widget can take as they are, loaded by the real screen
// manager in a temporary data root: ranges of the ranged widgets (dial, sliders, progress bar, tool
// button with progress, analog IO control) that are empty, inverted or extreme, wrapping dials among
// them, from the screen file and from its style sheet; and colours of the style sheet out of range.
// The screen loads, paints, is turned by the mouse and the wheel, and saves what it loaded; the value
// a dial or slider holds always lies in its range; every tool-path colour is one a view can draw.
#include "config/colorpalettes.h"
#include "config/datapaths.h"
#include "screen/boxlayout.h"
#include "screen/dial.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutorganizer.h"
#include "screen/screenmanager.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "screen/widgetbasedelegate.h"
#include "support/testutil.h"

#include <QAbstractSlider>
#include <QDial>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

namespace screenranges {

QJsonObject rangeScreen(const QJsonArray &children)
{
    return QJsonObject{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", children}};
}

class ScreenFileValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
        // The shipped default's style sheet, which a save copies into a screen folder without one.
        QDir().mkpath(screenDir(QStringLiteral("default")));
        testutil::writeFile(screenColorsPath(QStringLiteral("default")), "QLabel { color: black; }\n");
        // The profile's screen: what a machine builder wrote into its folder.
        setCurrentScreenName(QStringLiteral("machine"));
        host.resize(1000, 700);
    }
    void TearDown() override
    {
        manager.reset();
        LayoutOrganizer::setMainLayout(nullptr);
        setCurrentScreenName(QStringLiteral("default"));
        WidgetBase::clearIdMap();
    }

    // The screen file of the profile's screen, loaded by the screen manager as at a start.
    ScreenManager &load(const QByteArray &file)
    {
        QDir().mkpath(screenDir(QStringLiteral("machine")));
        testutil::writeFile(screenGuiPRth(QStringLiteral("machine")), file);
        manager = std::make_unique<ScreenManager>(&host, nullptr);
        manager->warn = [this](const QString &title, const QString &text) {
            messages << title + '|' + text;
        };
        QObject::connect(manager.get(), &ScreenManager::screenLoadFailed_SIG,
                         [this](const QString &text) { messages << text; });
        manager->executeScreen(false);
        host.show();
        return *manager;
    }

    template<class T>
    static T *widget(const QString &id)
    {
        WidgetBase *w = WidgetBase::findById(id);
        return w ? dynamic_cast<T *>(w->qwidget()) : nullptr;
    }

    // The operator's hand on a control: presses and drags over it, and wheel turns both ways.
    static void turn(QWidget *w)
    {
        const QPoint points[] = {{2, 2}, {w->width() - 3, 2}, {w->width() / 2, w->height() - 3}, {2, w->height() / 2}};
        for (const QPoint &p : points) {
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseMove(w, w->rect().center());
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        }
        for (int delta : {120, -120, 120 * 40, -120 * 40}) {
            for (Qt::KeyboardModifiers m :
                 {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                QWheelEvent wheel(QPointF(w->rect().center()), QPointF(w->mapToGlobal(w->rect().center())), QPoint(),
                                  QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w, &wheel);
            }
        }
    }

    testutil::TempDataRoot root;
    QWidget host;
    std::unique_ptr<ScreenManager> manager;
    QStringList messages;
};

} // namespace screenranges

using screenranges::ScreenFileValuesTest;

// The file of the report: a wrapping dial whose maximum equals its minimum, with a value outside
// that range, stopped the program with a division fault at every start (the dial takes a value
// modulo its range). Empty ranges, inverted ones and ones at the ends of int, wrapping or not.
TEST_F(ScreenFileValuesTest, WrappingDialsWithEmptyOrExtremeRangesLoadTurnAndSaveAsRead)
{
    const struct
    {
        const char *id;
        bool wrapping;
        double minimum, maximum, value;
    } dials[] = {
            {"emptyAt5", true, 5, 5, 7},
            {"emptyAt0", true, 0, 0, 1},
            {"emptyBelow", true, 5, 5, -1e308},
            {"inverted", true, 10, 5, 7},
            {"invertedNegative", true, -5, -10, 2147483647.0},
            {"widest", true, -2147483648.0, 2147483647.0, 2147483647.0},
            {"widestLow", true, -1e308, 1e308, -2147483648.0},
            {"oneStep", true, 0, 1, 5},
            {"emptyNotWrapping", false, 3, 3, 9},
    };
    QJsonArray children;
    for (const auto &d : dials)
        children.append(QJsonObject{{"typeStr", "Dial"},
                                    {"id", QLatin1String(d.id)},
                                    {"wrapping", d.wrapping},
                                    {"minimum", d.minimum},
                                    {"maximum", d.maximum},
                                    {"value", d.value},
                                    {"single step", 2147483647.0},
                                    {"page step", 2147483647.0},
                                    {"notches visible", true}});
    const QByteArray file = QJsonDocument(screenranges::rangeScreen(children)).toJson(QJsonDocument::Compact);
    ScreenManager &m = load(file);
    ASSERT_NE(m.rootLayout(), nullptr);
    ASSERT_EQ(m.rootLayout()->getId(), QStringLiteral("root")) << qPrintable(messages.join('\n'));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    const QImage shot = m.screenWidget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    for (const auto &d : dials) {
        SCOPED_TRACE(d.id);
        auto *dial = widget<QDial>(QLatin1String(d.id));
        ASSERT_NE(dial, nullptr);
        EXPECT_LE(dial->minimum(), dial->maximum());
        EXPECT_GE(dial->value(), dial->minimum());
        EXPECT_LE(dial->value(), dial->maximum());
        turn(dial);
        EXPECT_GE(dial->value(), dial->minimum());
        EXPECT_LE(dial->value(), dial->maximum());
        for (double v : {-1e308, -2147483648.0, -7.0, 7.0, 2147483647.0, 1e308, double(NAN), double(INFINITY)}) {
            static_cast<Dial *>(dial)->setValueInput(v);
            EXPECT_GE(dial->value(), dial->minimum()) << v;
            EXPECT_LE(dial->value(), dial->maximum()) << v;
        }
    }
    m.screenWidget()->grab();

    // What is saved is what was read: the wrapping and the numbers of the file stay.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("machine"))) << qPrintable(messages.join('\n'));
    const QJsonArray saved = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("machine"))))
                                     .object()
                                     .value("children")
                                     .toArray();
    ASSERT_EQ(saved.size(), int(std::size(dials)));
    for (int i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(dials[i].id);
        EXPECT_EQ(saved.at(i).toObject().value("wrapping").toBool(), dials[i].wrapping);
    }
}

// Every ranged type of the screens with empty, inverted and extreme ranges (as numbers of int and
// beyond it): the screen loads, paints, is turned, and a save loaded again saves the same bytes.
TEST_F(ScreenFileValuesTest, EveryRangedTypeWithEmptyInvertedAndExtremeRangesLoadsPaintsAndSavesAgain)
{
    const struct
    {
        const char *name;
        double minimum, maximum, value;
    } ranges[] = {
            {"empty", 5, 5, 7},
            {"emptyAtZero", 0, 0, 1},
            {"inverted", 10, -10, 3},
            {"intEnds", -2147483648.0, 2147483647.0, -2147483648.0},
            {"beyondInt", -1e308, 1e308, 1e308},
            {"lowEnd", -2147483648.0, -2147483648.0, 2147483647.0},
    };
    const char *const types[] = {"Dial",        "HorizontalSlider",       "VerticalSlider",
                                 "ProgressBar", "ToolButtonWithProgress", "AnalogIOControl"};
    QJsonArray children;
    for (const char *type : types) {
        for (const auto &r : ranges) {
            QJsonObject w{{"typeStr", QLatin1String(type)},
                          {"id", QLatin1String(type) + QLatin1Char('_') + QLatin1String(r.name)},
                          {"minimum", r.minimum},
                          {"maximum", r.maximum},
                          {"value", r.value},
                          {"single step", r.maximum},
                          {"page step", r.minimum}};
            if (QLatin1String(type) == QLatin1String("Dial"))
                w.insert("wrapping", true);
            children.append(w);
        }
    }
    ScreenManager &m = load(QJsonDocument(screenranges::rangeScreen(children)).toJson(QJsonDocument::Compact));
    ASSERT_NE(m.rootLayout(), nullptr);
    ASSERT_EQ(m.rootLayout()->getId(), QStringLiteral("root")) << qPrintable(messages.join('\n'));
    host.resize(1366, 768);
    EXPECT_FALSE(m.screenWidget()->grab().toImage().isNull());
    for (const QJsonValue &c : children) {
        const QString id = c.toObject().value("id").toString();
        SCOPED_TRACE(id.toStdString());
        WidgetBase *w = WidgetBase::findById(id);
        ASSERT_NE(w, nullptr);
        turn(w->qwidget());
        if (auto *slider = qobject_cast<QAbstractSlider *>(w->qwidget())) {
            EXPECT_GE(slider->minimum(), -kMaxRangeMagnitude);
            EXPECT_LE(slider->maximum(), kMaxRangeMagnitude);
            EXPECT_GE(slider->value(), slider->minimum());
            EXPECT_LE(slider->value(), slider->maximum());
        }
        if (auto *bar = qobject_cast<QProgressBar *>(w->qwidget())) {
            EXPECT_GE(bar->minimum(), -kMaxRangeMagnitude);
            EXPECT_LE(bar->maximum(), kMaxRangeMagnitude);
        }
    }
    m.screenWidget()->grab().save(testutil::artefactPath(QStringLiteral("screen-ranged-types-bad-ranges.png")));

    ASSERT_TRUE(m.saveScreen(QStringLiteral("machine"))) << qPrintable(messages.join('\n'));
    const QByteArray saved = testutil::readFile(screenGuiPRth(QStringLiteral("machine")));
    m.reload();
    EXPECT_EQ(m.rootLayout()->getId(), QStringLiteral("root"));
    m.screenWidget()->grab();
    ASSERT_TRUE(m.saveScreen(QStringLiteral("machine")));
    EXPECT_EQ(testutil::readFile(screenGuiPRth(QStringLiteral("machine"))), saved);
}

// The dial's property rows in the editor, in every order: wrapping on, the range made empty, a
// value outside it. The dial wraps exactly while its range is not empty, and its value stays in
// the range.
TEST_F(ScreenFileValuesTest, TheDialsRowsInAnyOrderKeepTheValueInItsRange)
{
    ScreenManager &m = load(
            QJsonDocument(screenranges::rangeScreen(QJsonArray{QJsonObject{{"typeStr", "Dial"}, {"id", "dial"}}}))
                    .toJson(QJsonDocument::Compact));
    auto *dial = widget<Dial>(QStringLiteral("dial"));
    ASSERT_NE(dial, nullptr);
    const std::function<void()> steps[] = {
            [&] { dial->setWrapping(true); },
            [&] { dial->setMinimum(5); },
            [&] { dial->setMaximum(5); },
            [&] { dial->setValue(7.0); },
            [&] { dial->setSingleStep(2147483647); },
    };
    int order[] = {0, 1, 2, 3, 4};
    do {
        dial->setWrapping(false);
        dial->setMinimum(0);
        dial->setMaximum(99);
        dial->setValue(50.0);
        dial->setSingleStep(1);
        for (int i : order) {
            steps[i]();
            EXPECT_EQ(dial->wrapping(), dial->wrappingAsked() && dial->maximum() > dial->minimum());
            EXPECT_GE(dial->value(), dial->minimum());
            EXPECT_LE(dial->value(), dial->maximum());
        }
        EXPECT_TRUE(dial->wrappingAsked());
        EXPECT_EQ(dial->value(), 5);
        turn(dial);
        EXPECT_EQ(dial->value(), 5);
        // A range that opens again wraps again: a turn past the end comes round from the start.
        dial->setMaximum(10);
        EXPECT_TRUE(dial->wrapping());
        dial->setValue(12.0);
        EXPECT_EQ(dial->value(), 7);
        dial->grab();
    } while (std::next_permutation(std::begin(order), std::end(order)));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    (void)m;
}

// A style sheet sets Qt properties of its own (qproperty-wrapping, qproperty-minimum and so on),
// past the screen's setters: a wrapping dial with an empty range from the screen's colors.css
// stopped the program as the file's did, and a slider from -2147483648 to 0 as well. What a sheet
// sets is held to the same rules; the stored screen keeps what its file says.
TEST_F(ScreenFileValuesTest, AStyleSheetsPropertiesAreHeldToTheSameRanges)
{
    QDir().mkpath(screenDir(QStringLiteral("machine")));
    testutil::writeFile(
            screenColorsPath(QStringLiteral("machine")),
            "QDial[id=\"empty\"] { qproperty-wrapping: true; qproperty-minimum: 5; qproperty-maximum: 5; "
            "qproperty-value: 7; }\n"
            "QDial[id=\"widest\"] { qproperty-wrapping: true; qproperty-minimum: -2147483648; "
            "qproperty-maximum: 2147483647; qproperty-value: 2147483647; qproperty-singleStep: -2147483648; "
            "qproperty-pageStep: 2147483647; }\n"
            "QSlider { qproperty-minimum: -2147483648; qproperty-maximum: 0; qproperty-value: -2147483648; "
            "qproperty-singleStep: 2147483647; }\n"
            "QProgressBar { qproperty-minimum: -2147483648; qproperty-maximum: 2147483647; "
            "qproperty-value: 7; }\n");
    const QJsonArray children{QJsonObject{{"typeStr", "Dial"}, {"id", "empty"}},
                              QJsonObject{{"typeStr", "Dial"}, {"id", "widest"}},
                              QJsonObject{{"typeStr", "HorizontalSlider"}, {"id", "slider"}},
                              QJsonObject{{"typeStr", "VerticalSlider"}, {"id", "vertical"}},
                              QJsonObject{{"typeStr", "ProgressBar"}, {"id", "bar"}}};
    ScreenManager &m = load(QJsonDocument(screenranges::rangeScreen(children)).toJson(QJsonDocument::Compact));
    ASSERT_EQ(m.rootLayout()->getId(), QStringLiteral("root")) << qPrintable(messages.join('\n'));
    m.screenWidget()->grab();

    auto *empty = widget<Dial>(QStringLiteral("empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->minimum(), 5) << "the sheet reached the dial";
    EXPECT_EQ(empty->value(), 5);
    EXPECT_TRUE(empty->wrappingAsked());
    EXPECT_FALSE(empty->wrapping());
    auto *widest = widget<Dial>(QStringLiteral("widest"));
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->minimum(), -kMaxRangeMagnitude);
    EXPECT_EQ(widest->maximum(), kMaxRangeMagnitude);
    EXPECT_LE(widest->singleStep(), kMaxRangeMagnitude);
    EXPECT_GE(widest->singleStep(), 0);
    EXPECT_LE(widest->pageStep(), kMaxRangeMagnitude);
    EXPECT_TRUE(widest->wrapping());
    for (const char *id : {"empty", "widest", "slider", "vertical"}) {
        SCOPED_TRACE(id);
        auto *control = widget<QAbstractSlider>(QLatin1String(id));
        ASSERT_NE(control, nullptr);
        turn(control);
        EXPECT_GE(control->minimum(), -kMaxRangeMagnitude);
        EXPECT_GE(control->value(), control->minimum());
        EXPECT_LE(control->value(), control->maximum());
    }
    m.screenWidget()->grab();

    // The sheet changed what is shown, not what is stored.
    ASSERT_TRUE(m.saveScreen(QStringLiteral("machine"))) << qPrintable(messages.join('\n'));
    const QJsonArray saved = QJsonDocument::fromJson(testutil::readFile(screenGuiPRth(QStringLiteral("machine"))))
                                     .object()
                                     .value("children")
                                     .toArray();
    ASSERT_EQ(saved.size(), children.size());
    EXPECT_EQ(saved.at(0).toObject().value("wrapping").toBool(), false);
    EXPECT_EQ(saved.at(0).toObject().value("minimum").toInt(), 0);
    EXPECT_EQ(saved.at(2).toObject().value("minimum").toInt(), 0);
}

// A colour of the screen's style sheet that is out of range (rgba(510, 0, 0, 128)) leaves its role
// with the colour it has without a rule, the application's text colour, never an invalid one; the
// other roles of the sheet take theirs.
TEST_F(ScreenFileValuesTest, AColourOutOfRangeKeepsTheRolesColourWithoutARule)
{
    QDir().mkpath(screenDir(QStringLiteral("machine")));
    const QByteArray file = QJsonDocument(screenranges::rangeScreen(QJsonArray{})).toJson(QJsonDocument::Compact);
    testutil::writeFile(screenColorsPath(QStringLiteral("machine")),
                        "QLabel[type=\"segment_G1\"] { color: #00ff00; }\n");
    load(file);
    const QColor withoutRule = colorpalettes::segmentTypeColor(1);
    ASSERT_TRUE(withoutRule.isValid());
    ASSERT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 255, 0));

    const struct
    {
        const char *rule;
    } bad[] = {{"rgba(510, 0, 0, 128)"}, {"rgb(-1, 256, 1000000000)"}, {"hsv(400, 300, 300)"}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b.rule);
        testutil::writeFile(screenColorsPath(QStringLiteral("machine")),
                            QByteArray("QLabel[type=\"segment_G0\"] { color: ") + b.rule
                                    + " }\nQLabel[type=\"path_view_background\"] { color: " + b.rule
                                    + " }\nQLabel[type=\"segment_G1\"] { color: #0000ff; }\n");
        manager->reload();
        EXPECT_EQ(colorpalettes::segmentTypeColor(1), withoutRule);
        EXPECT_EQ(colorpalettes::pathViewBackgroundColor(), withoutRule);
        EXPECT_EQ(colorpalettes::segmentTypeColor(2), QColor(0, 0, 255));
        for (int type : {0, 1, 2, 3, 4, 10, 13, 14, 19, 20})
            EXPECT_TRUE(colorpalettes::segmentTypeColor(type).isValid()) << type;
    }
}
