// The lamp frame: its two style sheets (gradient, border, label colour), the colours derived
// from a lit colour and a text colour, and what it paints.
#include "widgets/qledframe.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Saves the widget's picture as <build>/test-artifacts/widgets/<name>.png; the path, or empty.
QString saveShot(QWidget *w, const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-artifacts/widgets");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return w->grab().save(path) ? path : QString();
}

QString sheet(bool border, std::array<int, 9> c)
{
    return QStringLiteral("QFrame {border: %1px solid red;background-color: qlineargradient(spread:pad, x1:0.539773, "
                          "y1:0, x2:0.75, y2:0.9375, stop:0 rgba(%2, %3, %4, 255), stop:1 rgba(%5, %6, %7, 255));"
                          "border-radius: 3px;} QLabel {color: rgb(%8, %9, %10);}")
            .arg(border ? 2 : 0)
            .arg(c[0])
            .arg(c[1])
            .arg(c[2])
            .arg(c[3])
            .arg(c[4])
            .arg(c[5])
            .arg(c[6])
            .arg(c[7])
            .arg(c[8]);
}

// The nine numbers of a sheet: gradient start, gradient end, text colour.
std::array<int, 9> numbers(const QString &s)
{
    std::array<int, 9> out{};
    const QRegularExpression rgba(QStringLiteral("rgba?\\((\\d+), (\\d+), (\\d+)"));
    auto it = rgba.globalMatch(s);
    for (int k = 0; k < 3 && it.hasNext(); ++k) {
        const auto m = it.next();
        for (int j = 0; j < 3; ++j)
            out[k * 3 + j] = m.captured(j + 1).toInt();
    }
    return out;
}

// HSV to RGB (0..255) worked out here, hue in degrees; s and v between 0 and 1.
std::array<double, 3> hsvToRgb(double hDeg, double s, double v)
{
    const double c = v * s;
    const double hp = std::fmod(hDeg / 60.0, 6.0);
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = v - c;
    return {(r + m) * 255, (g + m) * 255, (b + m) * 255};
}

void expectNear(const std::array<int, 9> &got, int from, const std::array<double, 3> &want, const char *what)
{
    for (int j = 0; j < 3; ++j)
        EXPECT_LE(std::fabs(got[from + j] - want[j]), 1.0) << what << " component " << j;
}

TEST(QLedFrame, StartsOffGreyWithoutBorderAndSwitches)
{
    QLedFrame f;
    EXPECT_FALSE(f.isOn());
    const QString off = sheet(false, {140, 140, 140, 80, 80, 80, 32, 32, 32});
    const QString on = sheet(false, {255, 255, 100, 230, 200, 80, 32, 32, 32});
    EXPECT_EQ(f.styleSheet(), off);
    EXPECT_EQ(f.onStyleSheet(), on);
    f.setOn();
    EXPECT_TRUE(f.isOn());
    EXPECT_EQ(f.styleSheet(), on);
    f.setOn(); // again: the same sheet applied again
    EXPECT_EQ(f.styleSheet(), on);

    // The border for a lit lamp keeps it lit; off again gives width 0.
    f.setBorderVisible(true);
    EXPECT_TRUE(f.isOn());
    EXPECT_EQ(f.styleSheet(), sheet(true, {255, 255, 100, 230, 200, 80, 32, 32, 32}));
    f.setOff();
    EXPECT_EQ(f.styleSheet(), sheet(true, {140, 140, 140, 80, 80, 80, 32, 32, 32}));
    f.setBorderVisible(false);
    EXPECT_EQ(f.styleSheet(), off);
}

// Lit colours as given, the end at 0.8 of the value; dimmed at a quarter of the saturation and
// 0.4 and 0.2 of the value; the text dimmed alike. Repeating a call gives the same sheets; black
// text stays black.
TEST(QLedFrame, ColoursDerivedFromTheLitColourInHsv)
{
    const struct
    {
        QColor on;
        QColor text;
    } rows[] = {
            {QColor(255, 255, 0), QColor(0, 0, 0)},     {QColor(0, 200, 50), QColor(255, 255, 255)},
            {QColor(200, 30, 30), QColor(20, 40, 200)}, {QColor(128, 128, 128), QColor(0, 0, 255)},
            {QColor(0, 0, 0), QColor(0, 0, 0)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.on.name().toStdString() + " " + r.text.name().toStdString());
        QLedFrame f;
        f.setOn();
        f.setColors(r.on, r.text);
        EXPECT_TRUE(f.isOn());
        EXPECT_EQ(f.styleSheet(), f.onStyleSheet());
        const auto on = numbers(f.onStyleSheet());
        const auto off = numbers(f.offStyleSheet());
        const double h = std::max(0.0, r.on.hsvHueF()) * 360.0;
        const double s = r.on.hsvSaturationF();
        const double v = r.on.valueF();
        expectNear(on, 0, {double(r.on.red()), double(r.on.green()), double(r.on.blue())}, "on start");
        expectNear(on, 3, hsvToRgb(h, s, 0.8 * v), "on end");
        expectNear(on, 6, {double(r.text.red()), double(r.text.green()), double(r.text.blue())}, "on text");
        expectNear(off, 0, hsvToRgb(h, 0.25 * s, 0.4 * v), "off start");
        expectNear(off, 3, hsvToRgb(h, 0.25 * s, 0.2 * v), "off end");
        const double th = std::max(0.0, r.text.hsvHueF()) * 360.0;
        expectNear(off, 6, hsvToRgb(th, 0.25 * r.text.hsvSaturationF(), 0.4 * r.text.valueF()), "off text");

        const QString onBefore = f.onStyleSheet(), offBefore = f.offStyleSheet();
        f.setColors(r.on, r.text);
        EXPECT_EQ(f.onStyleSheet(), onBefore);
        EXPECT_EQ(f.offStyleSheet(), offBefore);
        if (r.text == QColor(0, 0, 0)) {
            EXPECT_TRUE(f.onStyleSheet().endsWith(QStringLiteral("color: rgb(0, 0, 0);}")));
            EXPECT_TRUE(f.offStyleSheet().endsWith(QStringLiteral("color: rgb(0, 0, 0);}")));
        }
    }
}

// What the lamp paints: grey when off, the lit gradient when on, a red edge with the border.
TEST(QLedFrame, PaintsTheSheetOfItsState)
{
    QWidget host;
    auto *f = new QLedFrame(&host);
    auto *inner = new QVBoxLayout(f);
    inner->setContentsMargins(8, 4, 8, 4);
    inner->addWidget(new QLabel(QStringLiteral("IN 3"), f));
    f->setFixedSize(90, 28);
    host.resize(100, 40);
    host.show();
    const auto at = [&](int x, int y) {
        return f->grab().toImage().pixelColor(x, y);
    };
    const QPoint mid(f->width() / 2, f->height() / 2);
    const int side = f->width() - 4; // beside the label, on the frame's own background

    QColor c = at(side, mid.y());
    EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue() && c.red() >= 80 && c.red() <= 140)
            << c.name().toStdString();
    EXPECT_FALSE(saveShot(f, QStringLiteral("ledframe-off")).isEmpty());
    f->setOn();
    c = at(side, mid.y());
    EXPECT_GE(c.red(), 230);
    EXPECT_GE(c.green(), 200);
    EXPECT_LE(c.blue(), 100);
    EXPECT_FALSE(saveShot(f, QStringLiteral("ledframe-on")).isEmpty());
    f->setBorderVisible(true);
    EXPECT_EQ(at(0, mid.y()), QColor(255, 0, 0));
    EXPECT_EQ(at(1, mid.y()), QColor(255, 0, 0));
    EXPECT_NE(at(3, mid.y()), QColor(255, 0, 0));
    EXPECT_FALSE(saveShot(f, QStringLiteral("ledframe-on-border")).isEmpty());
}

// The lamp frame is a class of its own to Qt: casts by name and the style sheets' type selectors
// reach it, and a sheet of its parent can single the lamps out among the other frames.
TEST(QLedFrame, AnswersToItsOwnClassNameInCastsAndStyleSheets)
{
    QWidget host;
    auto *lamp = new QLedFrame(&host);
    auto *plain = new QFrame(&host);
    EXPECT_STREQ(lamp->metaObject()->className(), "QLedFrame");
    EXPECT_EQ(lamp->metaObject()->superClass(), &QFrame::staticMetaObject);
    EXPECT_EQ(lamp->metaObject()->methodCount(), QFrame::staticMetaObject.methodCount());
    EXPECT_TRUE(lamp->inherits("QLedFrame"));
    EXPECT_TRUE(lamp->inherits("QFrame"));
    EXPECT_EQ(qobject_cast<QLedFrame *>(static_cast<QObject *>(lamp)), lamp);
    EXPECT_EQ(qobject_cast<QLedFrame *>(static_cast<QObject *>(plain)), nullptr);

    host.setStyleSheet(QStringLiteral("QLedFrame { min-width: 77px; min-height: 33px; }"));
    host.show();
    lamp->ensurePolished();
    plain->ensurePolished();
    EXPECT_EQ(lamp->minimumSize(), QSize(77, 33));
    EXPECT_EQ(plain->minimumSize(), QSize(0, 0));
    // Its own sheet is still the one that paints it.
    EXPECT_EQ(lamp->styleSheet(), lamp->offStyleSheet());
}

} // namespace
