// The G-code list paints its rows through the G-code highlighter: words in the theme's and the
// screen's axis colours, comments grey, on the list's own engine.
#include "config/colorpalettes.h"
#include "machinewidgetrig.h"
#include "screen/gcodehighlighter.h"
#include "screen/gcodelist.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The highlighter's foreground at a column of the delegate's document (its one painted row).
QColor gcodeRowColorAt(const QTextDocument *doc, int column)
{
    QColor found;
    for (const QTextLayout::FormatRange &r : doc->firstBlock().layout()->formats()) {
        if (column >= r.start && column < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            found = r.format.foreground().color();
    }
    return found;
}

// Pixels of a picture that are plainly of one hue rather than the black, white and greys of
// uncoloured text (anti-aliased edges included).
int gcodeRowPixelsWhere(const QImage &image, const std::function<bool(const QColor &)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
}

bool gcodeRowIsRed(const QColor &c)
{
    return c.red() > c.green() + 80 && c.red() > c.blue() + 80;
}

bool gcodeRowIsBlue(const QColor &c)
{
    return c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
}

// The screen's axis colours are program-wide: set for one test, put back after it.
class GCodeListHighlightTest : public ::testing::Test
{
protected:
    void SetUp() override { colorpalettes::setGCodeAxisColor(0, Qt::red); }
    void TearDown() override { colorpalettes::setGCodeAxisColor(0, QColor()); }
    machinewidgets::Rig rig;
};

} // namespace

TEST_F(GCodeListHighlightTest, RowsShowTheHighlightersColours)
{
    GCodeList list(nullptr, rig.engine(), &rig.views);
    list.resize(320, 160);
    auto *delegate = qobject_cast<HighlighterDelegate *>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->parent(), &list);
    GCodeList::addLinesToAll(
            {QStringLiteral("G1 X10 F600"), QStringLiteral("; only a comment"), QStringLiteral("(note) M3 S1000")});

    // One row painted by the delegate: its document carries the row's text and formats.
    const struct
    {
        int row;
        int column;
        QColor color;
    } cases[] = {
            {0, 0, Qt::darkBlue},  // G1
            {0, 3, Qt::red},       // X10 in the X axis colour
            {0, 7, Qt::darkGreen}, // F600
            {1, 5, Qt::darkGray},  // inside a ';' comment
            {2, 2, Qt::darkGray},  // inside '(' ... ')'
            {2, 7, Qt::darkBlue},  // M3 after the comment
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(c.row).arg(c.column).toStdString());
        QImage image(list.visualItemRect(list.item(c.row)).size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.rect = image.rect();
        delegate->paint(&painter, option, list.model()->index(c.row, 0));
        painter.end();
        EXPECT_EQ(delegate->document()->toPlainText(), list.item(c.row)->text());
        EXPECT_EQ(gcodeRowColorAt(delegate->document(), c.column), c.color);
        if (c.row == 0) {
            EXPECT_GT(gcodeRowPixelsWhere(image, gcodeRowIsRed), 0);
            EXPECT_GT(gcodeRowPixelsWhere(image, gcodeRowIsBlue), 0);
        }
    }
    EXPECT_EQ(delegate->document()->firstBlock().layout()->formats().first().format.font().family(),
              QStringLiteral("consolas"));

    // The whole list on screen: the coloured words are there; a row of plain text has none.
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.grab().toImage();
    EXPECT_TRUE(shot.save(testutil::artefactPath(QStringLiteral("gcode-list-highlighted.png"))));
    const QRect firstRow = list.visualItemRect(list.item(0)).translated(list.viewport()->pos());
    EXPECT_GT(gcodeRowPixelsWhere(shot.copy(firstRow), gcodeRowIsRed), 0);
    EXPECT_GT(gcodeRowPixelsWhere(shot.copy(firstRow), gcodeRowIsBlue), 0);
    const QRect commentRow = list.visualItemRect(list.item(1)).translated(list.viewport()->pos());
    EXPECT_EQ(gcodeRowPixelsWhere(shot.copy(commentRow), gcodeRowIsRed), 0);
    EXPECT_EQ(gcodeRowPixelsWhere(shot.copy(commentRow), gcodeRowIsBlue), 0);
}
