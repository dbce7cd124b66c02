// Font sizes and the sizes a script gives, from every road that reaches the screen's widgets: a
// style sheet's font-size and font shorthand (by id, by type, in a widget's own css, in
// colors.css, a qproperty-font), a screen file's "font", a script's attributes (a font's text,
// a minimum width or size, a margin, a maximum) and the sizes of a rich text (letter and word
// spacing, a font, margins, pictures, tables); and the lengths of a widget's box a sheet gives. A
// font past a twelfth of the display's shorter side is taken as that (the largest line of text
// leaves the rest of the screen room), a size a script gives one widget as half of the display, a
// length of a sheet's box as a sixth of a sixth of the shorter side, a rich text's lengths together
// as a sixth of the display; each said once; ordinary values, and a maximum, reach Qt as they were
// written. On the shipped default screen, offscreen (the whole window on a display with a window
// manager is tests/mainwindow/ui/test_screenbounds.cpp).
#include "config/datapaths.h"
#include "config/filesmanager.h"
#include "outside/outsidemanager.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutorganizer.h"
#include "screen/screenextent.h"
#include "screen/screenmanager.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetbase.h"
#include "support/shippeddata.h"
#include "support/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>

namespace screenfonts {

// The largest font the operator is told of: a twelfth of the display's shorter side, the display
// at least 1024 x 600.
int largestFont()
{
    const QSize display = QGuiApplication::primaryScreen()->virtualSize().expandedTo(QSize(1024, 600));
    return qMin(display.width(), display.height()) / 12;
}

QSize display()
{
    return QGuiApplication::primaryScreen()->virtualSize().expandedTo(QSize(1024, 600));
}

QWidget *widget(const QString &id)
{
    WidgetBase *w = WidgetBase::findById(id);
    return w ? w->qwidget() : nullptr;
}

// The font the widget is drawn with, in pixels.
int shownPixels(const QString &id)
{
    QWidget *w = widget(id);
    return w ? QFontInfo(w->font()).pixelSize() : -1;
}

void scriptSets(const QString &id, const QString &attribute, const QVariant &value)
{
    Q_EMIT OutsideManager::getInstance().setAttribute_SIG(id, attribute, value);
}

// The shipped default screen in a data root of the test's own, its manager on a host window.
class ScreenFontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        GuiOperationsHistory::instance().clear();
        const QString folder = screenDir(QStringLiteral("default"));
        QDir(folder).removeRecursively();
        FilesManager::copyDir(testutil::shippedPath(QStringLiteral("screens/default")), folder);
        shippedColors = testutil::readFile(screenColorsPath(QStringLiteral("default")));
        setCurrentScreenName(QStringLiteral("default"));
    }
    void TearDown() override
    {
        host.hide();
        manager.reset();
        LayoutOrganizer::setMainLayout(nullptr);
        WidgetBase::clearIdMap();
    }

    // The screen set up anew with the rule added to the shipped colors.css.
    void setUpWith(const QByteArray &rule)
    {
        ASSERT_TRUE(testutil::writeFile(screenColorsPath(QStringLiteral("default")), shippedColors + '\n' + rule));
        messages.clear();
        if (!manager) {
            manager = std::make_unique<ScreenManager>(&host, nullptr);
            manager->warn = [](const QString &, const QString &) {
            };
            QObject::connect(manager.get(), &ScreenManager::screenLoadFailed_SIG,
                             [this](const QString &text) { messages << text; });
        }
        manager->executeScreen(true);
        ASSERT_NE(manager->rootLayout(), nullptr);
        host.resize(1024, 600);
        host.show();
        host.grab();
    }

    // The messages that hold the text.
    int said(const QString &text) const
    {
        return int(
                std::count_if(messages.cbegin(), messages.cend(), [&](const QString &m) { return m.contains(text); }));
    }

    testutil::TempDataRoot root;
    QWidget host;
    std::unique_ptr<ScreenManager> manager;
    QByteArray shippedColors;
    QStringList messages;
};

} // namespace screenfonts

using screenfonts::ScreenFontsTest;
using screenfonts::shownPixels;

// colors.css with [id="posHeadAxis"] { font-size: 100000pt; } took the whole program to 1.55 GB
// (the sheet's bound then was 4096 pixels, a font Qt draws at 8500 x 4800 for "Axis"), a type
// selector's font shorthand and a widget's own css alike, nothing said. Each font size a sheet
// gives past the largest font is taken as that, said once with the sheet and the size; the rule
// stays, with its other declarations (the weight of the shorthand, the colour). Sizes Qt does not
// read (a pixel size that is no whole number) are left to Qt, which ignores them, and ordinary
// sizes and weights reach Qt as written, nothing said.
TEST_F(ScreenFontsTest, SheetFontSizesPastTheDisplayAreTakenAsTheLargestFontAndSaidOnce)
{
    const int most = screenfonts::largestFont();
    const struct
    {
        QByteArray rule;
        const char *id;
        int pixels;           // the font the widget shows; 0: at most the largest font
        const char *sizeSaid; // the size as the message names it; null: nothing said
    } cases[] = {
            {"[id=\"posHeadAxis\"] { font-size: 100000pt; }", "posHeadAxis", 0, "font-size 100000pt"},
            {"[id=\"posHeadAxis\"] { font-size: 100000PX; color: #102030; }", "posHeadAxis", 0, "font-size 100000PX"},
            {"QLabel { font: bold 100000px; }", "froLabel", 0, "font 100000px"},
            {"QLabel { qproperty-font: \"DejaVu Sans,100000,-1,5,50,0,0,0,0,0\"; }", "froLabel", 0,
             "qproperty-font \"DejaVu Sans,100000,-1,5,50,0,0,0,0,0\""},
            {"[id=\"posHeadAxis\"] { font-size: 17px; }", "posHeadAxis", 17, nullptr},
            {"QLabel { font: bold 19px \"DejaVu Sans\"; }", "froLabel", 19, nullptr},
            {"[id=\"froLabel\"] { font-weight: 600; font-size: 30pt; }", "froLabel", 0, nullptr},
            // Qt reads a font's pixels as a whole number only: it ignores this one.
            {"[id=\"posHeadAxis\"] { font-size: 100000.5px; }", "posHeadAxis", 11, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule.toStdString());
        setUpWith(c.rule + '\n');
        const int shown = shownPixels(QLatin1String(c.id));
        if (c.pixels > 0)
            EXPECT_EQ(shown, c.pixels);
        else
            EXPECT_LE(shown, most);
        EXPECT_GT(shown, 8);
        if (c.sizeSaid) {
            // Said once, for the colour step and the screen's styles both reading the file.
            EXPECT_EQ(said(QLatin1String(c.sizeSaid)), 1) << qPrintable(messages.join('\n'));
            EXPECT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
            EXPECT_TRUE(messages.value(0).startsWith(
                    QStringLiteral("The style sheet %1: the ")
                            .arg(QDir::toNativeSeparators(screenColorsPath(QStringLiteral("default"))))));
            EXPECT_TRUE(messages.value(0).contains(QStringLiteral("The largest font is %1 pixels").arg(most)));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
            // The sheet as written: the rule reaches Qt unchanged.
            EXPECT_TRUE(manager->getStyleSheet().contains(QString::fromLatin1(c.rule)));
        }
    }
    // The shorthand keeps its weight.
    setUpWith("QLabel { font: bold 100000px; }\n");
    EXPECT_EQ(screenfonts::widget(QStringLiteral("froLabel"))->font().weight(), QFont::Bold);
    EXPECT_TRUE(manager->getStyleSheet().contains(QStringLiteral("QLabel { font: bold %1px; }").arg(most)));
}

// A widget's own css in the screen file (QLabel { font-size: 100000pt; }, which the root's sheet
// gives every label) and a screen file's "font" past the largest font: shown at the largest font,
// said once, and the file keeps what it says when it is saved.
TEST_F(ScreenFontsTest, AScreenFilesFontsAreShownWithinTheDisplayAndSavedAsWritten)
{
    const QString huge = QStringLiteral("DejaVu Sans,100000,-1,5,50,0,0,0,0,0");
    const QString ordinary = QStringLiteral("DejaVu Sans,14,-1,5,50,0,0,0,0,0");
    testutil::editScreenFile(screenGuiPRth(QStringLiteral("default")), [&](QJsonObject &w) {
        const QString id = w.value(QStringLiteral("id")).toString();
        if (id == QLatin1String("axisX"))
            w.insert(QStringLiteral("css"), QStringLiteral("QLabel { font-size: 100000pt; }"));
        if (id == QLatin1String("btnStart") || id == QLatin1String("keyControl"))
            w.insert(QStringLiteral("font"), huge);
        if (id == QLatin1String("btnRewind"))
            w.insert(QStringLiteral("font"), ordinary);
    });
    // The shipped sheet sets every widget's font size; these fonts are seen without it.
    shippedColors = "QLabel { color: #1e2430; }\n";
    setUpWith(QByteArray());
    const int most = screenfonts::largestFont();
    for (const char *id : {"froLabel", "posHeadAxis", "btnStart", "keyControl"})
        EXPECT_LE(shownPixels(QLatin1String(id)), most) << id;
    EXPECT_GT(shownPixels(QStringLiteral("froLabel")), most / 2);
    EXPECT_EQ(screenfonts::widget(QStringLiteral("btnRewind"))->font().toString(), ordinary);
    EXPECT_EQ(said(QStringLiteral("the font-size 100000pt is taken as")), 1) << qPrintable(messages.join('\n'));
    EXPECT_EQ(said(QStringLiteral("The font %1 of the widget btnStart is taken as").arg(huge)), 1);
    EXPECT_EQ(said(QStringLiteral("The font %1 of the widget keyControl is taken as").arg(huge)), 1);
    EXPECT_EQ(messages.size(), 3) << qPrintable(messages.join('\n'));

    ASSERT_TRUE(manager->saveScreen(QStringLiteral("default")));
    const QByteArray saved = testutil::readFile(screenGuiPRth(QStringLiteral("default")));
    EXPECT_EQ(saved.count(huge.toUtf8()), 2);
    EXPECT_TRUE(saved.contains(ordinary.toUtf8()));
    EXPECT_TRUE(saved.contains("QLabel { font-size: 100000pt; }"));
}

// A script's generic attributes reached Qt as given: a font of 100000 points, a minimum width of a
// million, a rich text with letter-spacing: 100000px each blacked the screen. A font is taken as
// the largest font, a size or margin as half of the display, a text's sizes as those bounds (its
// fonts and spacing as the largest font); each widget and attribute said once however often the
// script sets it. Ordinary values and texts reach Qt as given, nothing said.
TEST_F(ScreenFontsTest, AScriptsFontsSizesAndRichTextsReachQtWithinTheDisplay)
{
    // Without the shipped sheet's font sizes, which would take the place of a script's.
    shippedColors = "QLabel { color: #1e2430; }\n";
    setUpWith(QByteArray());
    const int most = screenfonts::largestFont();
    const QSize half = screenfonts::display() / 2;
    const struct
    {
        const char *id;
        const char *attribute;
        QVariant value;
        const char *saidStart; // the message's start; null: nothing said
    } cases[] = {
            {"posHeadProgram", "font", QStringLiteral("DejaVu Sans,100000,-1,5,50,0,0,0,0,0"),
             "A script set the font of the widget posHeadProgram to DejaVu Sans,100000,"},
            {"posHeadMachine", "font", QStringLiteral("DejaVu Sans,1e9,-1,5,50,0,0,0,0,0"),
             "A script set the font of the widget posHeadMachine to "},
            {"pathView", "minimumWidth", 1000000, "A script set the minimumWidth of the widget pathView to 1000000, "},
            {"gcodeList", "minimumHeight", 1e9f, "A script set the minimumHeight of the widget gcodeList to "},
            {"froLabel", "minimumSize", QSize(40000, 40000),
             "A script set the minimumSize of the widget froLabel to 40000 x 40000, "},
            {"sroLabel", "margin", 100000, "A script set the margin of the widget sroLabel to 100000, "},
            {"posHeadAxis", "styleSheet", QStringLiteral("QLabel { font-size: 100000pt; }"),
             "The style sheet a script gave the widget posHeadAxis: the font-size 100000pt is taken as "},
            {"axisX", "text", QStringLiteral("<span style=\"letter-spacing: 100000px\">X</span>"),
             "The text of the widget axisX holds sizes past what the display shows: it is shown with its fonts"},
            {"axisY", "text", QStringLiteral("<span style=\"word-spacing: -100000px\">Y a b</span>"),
             "The text of the widget axisY"},
            {"axisZ", "text", QStringLiteral("<p style=\"margin-left: 100000px; font-size: 4000px\">Z</p>"),
             "The text of the widget axisZ"},
            {"progX", "text", QStringLiteral("<table cellpadding=100000 width=100000><tr><td>1</td></tr></table>"),
             "The text of the widget progX"},
            {"machZ", "text", QStringLiteral("<p style=\"line-height: 100000px\">1</p><p>2</p>"),
             "The text of the widget machZ"},
            {"machX", "toolTip", QStringLiteral("<h1 style=\"font-size: 100000pt\">tip</h1>"),
             "The text of the widget machX"},
            // Ordinary values.
            {"progY", "font", QStringLiteral("DejaVu Sans,14,-1,5,50,0,0,0,0,0"), nullptr},
            {"machY", "minimumWidth", 120, nullptr},
            // A maximum, Qt's "no maximum" among them, as given: it cannot stretch the screen.
            {"pathView", "maximumWidth", QWIDGETSIZE_MAX, nullptr},
            {"gcodeList", "maximumSize", QSize(QWIDGETSIZE_MAX, 40000), nullptr},
            {"froLabel", "maximumHeight", 1000000, nullptr},
            {"progZ", "text", QStringLiteral("<span style=\"letter-spacing: 2px; font-size: 20px\">1.000</span>"),
             nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.attribute);
        messages.clear();
        for (int twice = 0; twice < 2; ++twice)
            screenfonts::scriptSets(QLatin1String(c.id), QLatin1String(c.attribute), c.value);
        host.grab();
        QWidget *w = screenfonts::widget(QLatin1String(c.id));
        ASSERT_NE(w, nullptr);
        if (c.saidStart) {
            ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
            EXPECT_TRUE(messages.at(0).startsWith(QLatin1String(c.saidStart))) << qPrintable(messages.at(0));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        }
        EXPECT_LE(QFontInfo(w->font()).pixelSize(), qMax(most, 20));
        EXPECT_LE(w->minimumWidth(), half.width());
        EXPECT_LE(w->minimumHeight(), half.height());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            EXPECT_LE(2 * label->margin(), qMin(half.width(), half.height()));
            // What the text asks for is within the display.
            EXPECT_LE(label->sizeHint().width(), screenfonts::display().width()) << qPrintable(label->text());
            EXPECT_LE(label->sizeHint().height(), screenfonts::display().height()) << qPrintable(label->text());
            if (!c.saidStart && QLatin1String(c.attribute) == QLatin1String("text")) {
                EXPECT_EQ(label->text(), c.value.toString());
            }
        }
    }
    EXPECT_EQ(screenfonts::widget(QStringLiteral("pathView"))->minimumWidth(), half.width());
    EXPECT_EQ(screenfonts::widget(QStringLiteral("progY"))->font().toString(),
              QStringLiteral("DejaVu Sans,14,-1,5,50,0,0,0,0,0"));
    EXPECT_EQ(screenfonts::widget(QStringLiteral("machY"))->minimumWidth(), 120);
    EXPECT_EQ(screenfonts::widget(QStringLiteral("pathView"))->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(screenfonts::widget(QStringLiteral("gcodeList"))->maximumSize(), QSize(QWIDGETSIZE_MAX, 40000));
    EXPECT_EQ(screenfonts::widget(QStringLiteral("froLabel"))->maximumHeight(), 1000000);
    // The tool tip a script gave, as Qt shows it: within the display too.
    QTextDocument tip;
    tip.setHtml(screenfonts::widget(QStringLiteral("machX"))->toolTip());
    EXPECT_LE(tip.size().width(), screenfonts::display().width());
    EXPECT_LE(tip.size().height(), screenfonts::display().height());

    // A label shown as markdown reads the rich text inside it, its sizes too.
    messages.clear();
    screenfonts::scriptSets(QStringLiteral("sroLabel"), QStringLiteral("textFormat"), QStringLiteral("MarkdownText"));
    screenfonts::scriptSets(QStringLiteral("sroLabel"), QStringLiteral("text"),
                            QStringLiteral("**Spindle** <span style=\"font-size: 4000px\">100 %</span>"));
    auto *markdown = qobject_cast<QLabel *>(screenfonts::widget(QStringLiteral("sroLabel")));
    ASSERT_NE(markdown, nullptr);
    EXPECT_EQ(markdown->textFormat(), Qt::MarkdownText);
    EXPECT_LE(markdown->sizeHint().height(), screenfonts::display().height()) << qPrintable(markdown->text());
    EXPECT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));

    // A new screen tells again.
    setUpWith(QByteArray());
    screenfonts::scriptSets(QStringLiteral("pathView"), QStringLiteral("minimumWidth"), 1000000);
    EXPECT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
}

namespace screenfonts {

// The largest length of a widget's box the operator is told of: a sixth of a sixth of the
// display's shorter side (16 pixels on a 1024 x 600 display); what a rich text's lengths add
// together, a sixth of the display across and down.
int largestBoxLength()
{
    const QSize shown = display();
    return qMin(shown.width(), shown.height()) / 36;
}

QSize largestTextLengths()
{
    return display() / 6;
}

} // namespace screenfonts

// A margin, a border (its width, its shorthand), a padding, a spacing, the space between letters,
// a label's margin and indent or a frame's lines that colors.css gives every widget its rule picks
// were bounded one by one to the display's width or to 4096 pixels, which left the screen tens of
// thousands of pixels a side. Each is taken as the largest length of a box (in its unit: an em as
// 16 pixels), said once with the sheet and the length; a negative one as its negative; the rule
// keeps its other values. The shipped sheet's lengths, a radius, a border image's slices, a
// subcontrol's offset and a maximum reach Qt as written, nothing said.
TEST_F(ScreenFontsTest, SheetBoxLengthsPastTheirBoundAreTakenAsItAndSaidOnce)
{
    const int most = screenfonts::largestBoxLength();
    const QString l = QString::number(most);
    const struct
    {
        QByteArray rule;
        QString shown;        // the rule as Qt receives it; empty: as written
        const char *sizeSaid; // the length as the message names it; null: nothing said
    } cases[] = {
            {"QToolButton { border-width: 1000000px; }", "QToolButton { border-width: %1px; }",
             "border-width 1000000px"},
            {"QToolButton { border: 4096px solid #b7bfcc; }", "QToolButton { border: %1px solid #b7bfcc; }",
             "border 4096px"},
            {"QToolButton { border-top-width: 400px; }", "QToolButton { border-top-width: %1px; }",
             "border-top-width 400px"},
            {"QToolButton { padding: 100px 4px; }", "QToolButton { padding: %1px 4px; }", "padding 100px"},
            {"QToolButton { margin: 100em; }", "QToolButton { margin: 1em; }", "margin 100em"},
            {"QSlider::handle:horizontal { margin: -1000000px 0; }", "QSlider::handle:horizontal { margin: -%1px 0; }",
             "margin 1000000px"},
            {"QLabel { letter-spacing: 1000000px; }", "QLabel { letter-spacing: %1px; }", "letter-spacing 1000000px"},
            {"QLabel { word-spacing: 400px; }", "QLabel { word-spacing: %1px; }", "word-spacing 400px"},
            {"QLabel { qproperty-margin: 1000000; }", "QLabel { qproperty-margin: %1; }", "qproperty-margin 1000000"},
            {"QLabel { qproperty-indent: 1000000; }", "QLabel { qproperty-indent: %1; }", "qproperty-indent 1000000"},
            {"QLabel { qproperty-lineWidth: 1000000; }", "QLabel { qproperty-lineWidth: %1; }",
             "qproperty-lineWidth 1000000"},
            {"QCheckBox { spacing: 400px; }", "QCheckBox { spacing: %1px; }", "spacing 400px"},
            // Within the bounds, or no length of a box.
            {"QGroupBox { margin-top: 14px; padding: 6px; }", QString(), nullptr},
            {"QToolButton { border: 1px solid #b7bfcc; border-radius: 1000px; padding: 4px 10px; }", QString(),
             nullptr},
            {"QGroupBox::title { subcontrol-origin: margin; left: 1000px; padding: 0 4px; }", QString(), nullptr},
            {"[id=\"pathView\"] { max-width: 900px; }", QString(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule.toStdString());
        setUpWith(c.rule + '\n');
        if (c.sizeSaid) {
            EXPECT_TRUE(manager->getStyleSheet().contains(c.shown.arg(l))) << qPrintable(manager->getStyleSheet());
            EXPECT_EQ(said(QStringLiteral("the %1 is taken as ").arg(QLatin1String(c.sizeSaid))), 1)
                    << qPrintable(messages.join('\n'));
            EXPECT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
            EXPECT_TRUE(messages.value(0).contains(QStringLiteral("takes at most %1 pixels").arg(most)))
                    << qPrintable(messages.value(0));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
            EXPECT_TRUE(manager->getStyleSheet().contains(QString::fromLatin1(c.rule)));
        }
    }
    // What the widgets take: a label's margin and indent, a button's box.
    setUpWith("QLabel { qproperty-margin: 1000000; qproperty-indent: 99999; }\n"
              "[id=\"btnEstop\"] { border-width: 1000000px; padding: 1000000px; margin: 1000000px; }\n");
    auto *label = qobject_cast<QLabel *>(screenfonts::widget(QStringLiteral("froLabel")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->margin(), most);
    EXPECT_EQ(label->indent(), most);
    QWidget *estop = screenfonts::widget(QStringLiteral("btnEstop"));
    ASSERT_NE(estop, nullptr);
    // Its text, with the three lengths on each side.
    EXPECT_LE(estop->sizeHint().height(), QFontMetrics(estop->font()).height() + 6 * most + 8);
}

// A label's rich text holding a table whose width, cell padding and border are each bounded to
// half of the display (or a quarter of its shorter side) added them up: the label stood taller
// than the room the screen has above its E-stop. A text's lengths are bounded together: what they
// add to the text is at most a sixth of the display across and down, said once; a text whose
// lengths are within that (the default margins of paragraphs and headings, a modest table) reaches
// Qt as it was given, nothing said.
TEST_F(ScreenFontsTest, ARichTextsLengthsAreBoundedTogether)
{
    shippedColors = "QLabel { color: #1e2430; }\n";
    const QSize together = screenfonts::largestTextLengths();
    const struct
    {
        const char *text;
        bool bounded;
    } cases[] = {
            {"<table width=\"1000000\" cellpadding=\"1000000\" border=\"1000000\"><tr><td>Axis</td></tr></table>",
             true},
            {"<table width=\"140\" cellpadding=\"140\" border=\"140\" cellspacing=\"140\"><tr><td>Axis</td><td>X</td>"
             "</tr></table>",
             true},
            {"<p style=\"margin-bottom: 250px\">Axis</p><p style=\"margin-top: 250px\">X</p>", true},
            {"<table><tr><td style=\"padding: 140px\">Axis</td></tr></table><ul style=\"margin-left: 140px\"><li>a</li>"
             "</ul>",
             true},
            {"<p style=\"line-height: 4000%\">Axis</p><p>X</p>", true},
            // Within.
            {"<h3>Axis</h3><p>X</p><p>Y</p>", false},
            {"<table width=\"100\" cellpadding=\"4\" border=\"1\"><tr><td>Axis</td></tr></table>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A screen of its own: a widget's text is told of once a screen.
        setUpWith(QByteArray());
        auto *label = qobject_cast<QLabel *>(screenfonts::widget(QStringLiteral("posHeadAxis")));
        ASSERT_NE(label, nullptr);
        // The label's size for its characters alone, and for the text.
        screenfonts::scriptSets(QStringLiteral("posHeadAxis"), QStringLiteral("text"),
                                QStringLiteral("<span>Axis</span>"));
        const QSize plain = label->sizeHint();
        messages.clear();
        for (int twice = 0; twice < 2; ++twice)
            screenfonts::scriptSets(QStringLiteral("posHeadAxis"), QStringLiteral("text"), QString::fromLatin1(c.text));
        const QSize shown = label->sizeHint();
        // The lines of the text beside it (one more row, a heading's larger font), a few pixels.
        EXPECT_LE(shown.width() - plain.width(), together.width() + 40) << shown.width() << " for " << plain.width();
        EXPECT_LE(shown.height() - plain.height(), together.height() + 60)
                << shown.height() << " for " << plain.height();
        if (c.bounded) {
            ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
            EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("The text of the widget posHeadAxis holds sizes")))
                    << qPrintable(messages.at(0));
            EXPECT_TRUE(messages.at(0).contains(QStringLiteral("at most %1 pixels across and %2 down")
                                                        .arg(together.width())
                                                        .arg(together.height())))
                    << qPrintable(messages.at(0));
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
            EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
        }
    }
}
