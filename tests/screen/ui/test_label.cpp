// The screen's label: its keys and their defaults, loading, the picture's scaling, its ids, and
// its text input following a bound value through the display format.
#include "screen/label.h"
#include "widgetsrig.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LabelTest : public DetachedWidgetsTest
{
protected:
    // Emits a relay of the adapter as the machine side would.
    template<class Sig, class V>
    void emitRelay(Sig sig, V v)
    {
        Q_EMIT(adapter.get()->*sig)(v);
        QCoreApplication::processEvents();
    }
    QJsonObject textRecord(const QJsonObject &rec) const
    {
        return QJsonObject{{"typeStr", "Label"}, {"inputs", QJsonObject{{"text", rec}}}};
    }
};

QPixmap solidPixmap(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::red);
    return p;
}

TEST_F(LabelTest, NewLabelStoresItsOwnDefaults)
{
    Label l;
    l.initJson();
    const QJsonObject j = l.toJson();
    EXPECT_EQ(j.value("typeStr").toString(), QStringLiteral("Label"));
    EXPECT_EQ(j.value("id").toString(), QStringLiteral("Label_1"));
    EXPECT_EQ(j.value("text").toString(), QStringLiteral("TextLabel"));
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("TextLabel"));
    EXPECT_EQ(j.value("display format").toString(), QString());
    EXPECT_EQ(j.value("font").toString(), l.QWidget::font().toString());
    EXPECT_EQ(j.value("word wrap"), QJsonValue(false));
    EXPECT_EQ(j.value("horizontal alignment").toInt(), 129);
    EXPECT_EQ(j.value("vertical alignment").toInt(), 129);
    EXPECT_EQ(j.value("pixmap").toString(), QString());
    EXPECT_FALSE(j.contains("scale mode"));
    EXPECT_FALSE(j.contains("inputs"));
}

TEST_F(LabelTest, MissingKeysLoadAsTheirEmptyValuesAndUnknownKeysStay)
{
    Label l;
    l.initJson();
    l.fromJson(QJsonObject{{"typeStr", "Label"}, {"my own key", 5}});
    const QJsonObject j = l.toJson();
    EXPECT_EQ(l.QLabel::text(), QString());
    EXPECT_EQ(j.value("horizontal alignment").toInt(), 0);
    EXPECT_EQ(j.value("vertical alignment").toInt(), 0);
    EXPECT_EQ(int(l.alignment()), 0);
    EXPECT_EQ(l.pixScaling(), QPixmapAspectLabel::None);
    EXPECT_EQ(j.value("scale mode").toInt(-1), 0);
    const QJsonObject text = j.value("inputs").toObject().value("text").toObject();
    EXPECT_EQ(text.value("id").toInt(-5), 0);
    EXPECT_EQ(text.value("paramNr").toInt(), -1);
    EXPECT_EQ(text.value("pinDesc").toString(), bindingkeys::unsetPinText());

    // A stored label round-trips: its own keys, the unknown one kept by the store it came from.
    Label again;
    again.initJson();
    QJsonObject stored{{"typeStr", "Label"},        {"text", "Feed"},
                       {"display format", "%d %%"}, {"word wrap", true},
                       {"horizontal alignment", 4}, {"vertical alignment", 32},
                       {"scale mode", 2},           {"font", l.QWidget::font().toString()}};
    again.fromJson(stored);
    const QJsonObject back = again.toJson();
    for (const QString &key : stored.keys())
        EXPECT_EQ(back.value(key), stored.value(key)) << qPrintable(key);
}

TEST_F(LabelTest, AlignmentKeysTakeOnlyTheirOwnBits)
{
    Label l;
    l.initJson();
    l.fromJson(QJsonObject{{"typeStr", "Label"}, {"horizontal alignment", 4}, {"vertical alignment", 32}});
    EXPECT_EQ(l.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // The whole value passed is stored, only its own part applied.
    l.setHorizontalAlignment(Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(l.alignment(), Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(l.toJson().value("horizontal alignment").toInt(), int(Qt::AlignRight | Qt::AlignBottom));
    // Numbers a screen file cannot mean load as 0.
    l.fromJson(QJsonObject{{"typeStr", "Label"}, {"horizontal alignment", -1e300}, {"vertical alignment", "x"}});
    EXPECT_EQ(int(l.alignment()), 0);
}

TEST_F(LabelTest, FontAndPixmapTextsThatDoNotReadChangeNothingOrShowNothing)
{
    Label l;
    l.initJson();
    QFont big = l.QWidget::font();
    big.setPointSize(31);
    l.setFont(big);
    l.fromJson(QJsonObject{{"typeStr", "Label"}, {"font", "Sans,x,y"}});
    EXPECT_EQ(l.QWidget::font().pointSize(), 31);
    EXPECT_EQ(l.toJson().value("font").toString(), big.toString());

    // Shown as nothing, but kept as stored, so that a save does not lose it.
    l.fromJson(QJsonObject{{"typeStr", "Label"}, {"text", "t"}, {"pixmap", "@@not base64 pixmap@@"}});
    ASSERT_TRUE(l.shownPixmap());
    EXPECT_TRUE(l.shownPixmap()->isNull());
    EXPECT_EQ(l.toJson().value("pixmap").toString(), QStringLiteral("@@not base64 pixmap@@"));
}

TEST_F(LabelTest, PixmapRoundTripsAndATextHidesIt)
{
    Label l;
    l.initJson();
    l.setPixmap(solidPixmap(20, 10));
    const QString stored = l.toJson().value("pixmap").toString();
    ASSERT_FALSE(stored.isEmpty());
    Label copy;
    copy.initJson();
    copy.fromJson(QJsonObject{{"typeStr", "Label"}, {"text", "under"}, {"pixmap", stored}});
    ASSERT_TRUE(copy.shownPixmap());
    EXPECT_EQ(copy.shownPixmap()->size(), QSize(20, 10));
    EXPECT_EQ(copy.shownPixmap()->toImage().pixelColor(5, 5), QColor(Qt::red));
    copy.setText(QStringLiteral("over"));
    EXPECT_FALSE(copy.shownPixmap());
    EXPECT_FALSE(copy.storedPixmap().isNull());
    copy.setPixmap(QPixmap(), true);
    EXPECT_EQ(copy.toJson().value("pixmap").toString(), Label::encodePixmap(QPixmap()));
}

TEST_F(LabelTest, KeepAspectScalesTheStoredPixmapAtEachResize)
{
    Label l;
    l.initJson();
    l.resize(300, 40);
    l.show();
    // No pixmap: the label's own size hint.
    l.setScaleMode(QPixmapAspectLabel::KeepAspect);
    EXPECT_EQ(l.QPixmapAspectLabel::sizeHint(), l.QLabel::sizeHint());

    l.setPixmap(solidPixmap(200, 100));
    EXPECT_EQ(l.heightForWidth(300), 150);
    EXPECT_EQ(l.QPixmapAspectLabel::sizeHint(), QSize(300, 150));
    // Switching the mode rescales nothing before a resize.
    EXPECT_EQ(l.shownPixmap()->size(), QSize(200, 100));
    l.resize(300, 300);
    EXPECT_EQ(l.shownPixmap()->size(), QSize(300, 150));
    // After a text, the next resize shows the picture again, scaled from the stored one.
    l.setText(QStringLiteral("t"));
    l.resize(100, 300);
    ASSERT_TRUE(l.shownPixmap());
    EXPECT_EQ(l.shownPixmap()->size(), QSize(100, 50));
    EXPECT_EQ(l.toJson().value("scale mode").toInt(), 2);
    l.setScaleMode(QPixmapAspectLabel::Normal);
    EXPECT_TRUE(l.hasScaledContents());
}

TEST_F(LabelTest, IdsTakeTheLowestFreeNumber)
{
    auto one = std::make_unique<Label>();
    auto two = std::make_unique<Label>();
    Label three;
    EXPECT_EQ(one->getId(), QStringLiteral("Label_1"));
    EXPECT_EQ(two->getId(), QStringLiteral("Label_2"));
    EXPECT_EQ(three.getId(), QStringLiteral("Label_3"));
    two.reset();
    Label next;
    EXPECT_EQ(next.getId(), QStringLiteral("Label_2"));
}

TEST_F(LabelTest, TextInputShowsValuesThroughTheFormatAndNeverWritesTheStore)
{
    Label l;
    l.initJson();
    l.fromJson(textRecord({{"id", 20}}));
    l.setDisplayFormat(QStringLiteral("F=%03d%%"));
    emitRelay(EngineUiAdapter::getIntSignal(20), 7);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("F=007%"));
    EXPECT_EQ(l.toJson().value("text").toString(), QString());
    // A format whose conversion does not suit the value shows its plain form.
    l.setDisplayFormat(QStringLiteral("%s"));
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("F=007%")); // a new format waits for the next value
    emitRelay(EngineUiAdapter::getIntSignal(20), 8);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("8"));
    // Literal text with "%%" as its only directive shows that text.
    l.setDisplayFormat(QStringLiteral("Feed 100%%"));
    emitRelay(EngineUiAdapter::getIntSignal(20), 7);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("Feed 100%"));
    l.setDisplayFormat(QStringLiteral("%s"));
    emitRelay(EngineUiAdapter::getIntSignal(20), 8);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("8"));

    // Rebound to a parameter: the old source no longer reaches it, the router does.
    l.setTextId(1340, true, IOSignalDescriptor(), IOPinDescriptor(), 55);
    emitRelay(EngineUiAdapter::getIntSignal(20), 9);
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("8"));
    l.setDisplayFormat(QStringLiteral("%.1f mm"));
    ValueChangedWithArgumentManager::getInstance().paramChanged_SLOT(Param(55, 2.25));
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("2.2 mm"));
    EXPECT_EQ(l.getTextId(), 1340);
    const QJsonObject rec = l.toJson().value("inputs").toObject().value("text").toObject();
    EXPECT_EQ(rec.value("id").toInt(), 1340);
    EXPECT_EQ(rec.value("paramNr").toInt(), 55);
}

TEST_F(LabelTest, BindingRecordsAndUnreadableTargets)
{
    Label l;
    l.initJson();
    // Id 0 binds nothing and records unset targets; extra members of the record stay.
    l.fromJson(textRecord({{"id", 0}, {"extra", "kept"}, {"pinDesc", "no pin at all"}, {"sigDesc", "??"}}));
    QJsonObject rec = l.toJson().value("inputs").toObject().value("text").toObject();
    EXPECT_EQ(rec.value("id").toInt(-1), 0);
    EXPECT_EQ(rec.value("paramNr").toInt(), -1);
    EXPECT_EQ(rec.value("pinDesc").toString(), bindingkeys::unsetPinText());
    EXPECT_EQ(rec.value("extra").toString(), QStringLiteral("kept"));
    EXPECT_FALSE(l.textInput().hasAdapterConnection());

    // A bool id is no text value: stored, not bound; the loaded text stays.
    l.fromJson(QJsonObject{
            {"typeStr", "Label"}, {"text", "design"}, {"inputs", QJsonObject{{"text", QJsonObject{{"id", 80}}}}}});
    EXPECT_EQ(l.getTextId(), 80);
    EXPECT_FALSE(l.textInput().hasAdapterConnection());
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("design"));
}

TEST_F(LabelTest, LoadShowsTheCurrentValueAtOnce)
{
    // The detached adapter answers every read with its type's default.
    Label l;
    l.initJson();
    l.fromJson(QJsonObject{{"typeStr", "Label"},
                           {"text", "design"},
                           {"display format", "<%.2f>"},
                           {"inputs", QJsonObject{{"text", QJsonObject{{"id", 30}}}}}});
    EXPECT_EQ(l.QLabel::text(), QStringLiteral("<0.00>"));
}

} // namespace
