// The horizontal and vertical sliders: a stored value applied within the stored range, setters
// that never fire the output, the "value" record as loaded, their bindings, ids and meta-objects.
#include "screen/horizontalslider.h"
#include "screen/verticalslider.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "widgetsrig.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Ties each slider class to the name expected in its typeStr, ids, class label and meta-object,
// and to its orientation. The general template is only declared, so a type added to SliderTypes
// without its own specialization does not compile.
template<class S>
struct SliderName;
template<>
struct SliderName<HorizontalSlider>
{
    static constexpr const char *name = "HorizontalSlider";
    static constexpr Qt::Orientation orientation = Qt::Horizontal;
};
template<>
struct SliderName<VerticalSlider>
{
    static constexpr const char *name = "VerticalSlider";
    static constexpr Qt::Orientation orientation = Qt::Vertical;
};

// Runs each typed test once for each class in SliderTypes. The fixture is a dependent base there,
// so the tests reach its members through this->.
template<class S>
class OrientedSliderTest : public DetachedWidgetsTest
{
protected:
    // Builds a slider the way the tests need it: initJson first, then fromJson with the typeStr
    // and the extra keys. A key in extra replaces one already set, and the caller owns the result.
    std::unique_ptr<S> load(const QJsonObject &extra)
    {
        auto s = std::make_unique<S>();
        s->initJson();
        QJsonObject json{{"typeStr", SliderName<S>::name}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
        s->fromJson(json);
        return s;
    }
    QString name() const { return QString::fromLatin1(SliderName<S>::name); }
};

using SliderTypes = ::testing::Types<HorizontalSlider, VerticalSlider>;
TYPED_TEST_SUITE(OrientedSliderTest, SliderTypes);

TYPED_TEST(OrientedSliderTest, StoredValueWithinTheStoredRange)
{
    // The position is what the slider shows, the stored number what toJson gives back. Fractions
    // are cut towards zero, so 12.7 shows as 12 and -3.9 as -3, not -4. A value of 500 in a range
    // up to 200 shows as 200 but is still stored as 500, and a missing value counts as 0.
    const struct
    {
        QJsonObject json;
        int position;
        double stored;
    } rows[] = {
            {{{"value", 150}, {"minimum", 0}, {"maximum", 200}}, 150, 150},
            {{{"value", 12.7}, {"minimum", 0}, {"maximum", 99}}, 12, 12.7},
            {{{"value", -3.9}, {"minimum", -10}, {"maximum", 10}}, -3, -3.9},
            {{{"value", 500}, {"minimum", 0}, {"maximum", 200}}, 200, 500},
            {{{"minimum", 0}, {"maximum", 200}}, 0, 0},
    };
    for (const auto &r : rows) {
        auto s = this->load(r.json);
        EXPECT_EQ(s->value(), r.position) << r.stored;
        EXPECT_EQ(s->toJson().value("value").toDouble(), r.stored);
        EXPECT_EQ(s->orientation(), SliderName<TypeParam>::orientation);
    }
}

TYPED_TEST(OrientedSliderTest, OnlyTheOperatorsMovesFireTheOutput)
{
    auto s = this->load({{"minimum", 0}, {"maximum", 100}, {"single step", 1}});
    QSignalSpy moved(s.get(), &QSlider::valueChanged);
    // With false as second argument the slider moves to 2 while the stored value stays 0. The call
    // without it also stores 2.5.
    s->setValue(2.5, false);
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(s->toJson().value("value").toDouble(), 0.0);
    s->setValue(2.5);
    EXPECT_EQ(s->toJson().value("value").toDouble(), 2.5);
    // The int, float and Param inputs move the slider only: 9.99 ends at position 9, and the
    // stored 2.5 is still there at the end of the test.
    s->setValueInput(7);
    s->setValueInput(8.9f);
    s->setValueInput(Param(1, 9.99));
    EXPECT_EQ(s->value(), 9);
    // The spy was created before the first setter, so an empty list covers all five calls above.
    EXPECT_TRUE(moved.isEmpty());
    // By hand: the signal that drives the output; the store keeps its value.
    s->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One single step of 1 takes the position from 9 to 10, which gives exactly one signal.
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(s->value(), 10);
    EXPECT_EQ(s->toJson().value("value").toDouble(), 2.5);
}

TYPED_TEST(OrientedSliderTest, ValueRecordAsLoadedAndItsBinding)
{
    auto s = this->load({});
    const QJsonObject rec = s->toJson().value("inputs").toObject().value("value").toObject();
    // The default of -1 tells a missing id from a stored 0. For paramNr it is the other way round:
    // a missing key would read as 0, so -1 has to be in the record.
    EXPECT_EQ(rec.value("id").toInt(-1), 0);
    EXPECT_EQ(rec.value("paramNr").toInt(), -1);
    EXPECT_EQ(rec.value("pinDesc").toString(), QStringLiteral("IP;-1;dig;out;-1"));
    EXPECT_EQ(rec.value("sigDesc").toString(), bindingkeys::unsetSignalText());

    // A pin text of four parts is no pin: the unset pin, silently.
    auto p = this->load({{"inputs", QJsonObject{{"value", QJsonObject{{"id", 530}, {"pinDesc", "IP;0;dig;in"}}}}}});
    EXPECT_EQ(p->toJson().value("inputs").toObject().value("value").toObject().value("pinDesc").toString(),
              QStringLiteral("IP;-1;dig;out;-1"));

    // A parameter binding follows the parameter, truncated.
    auto q = this->load({{"minimum", 0},
                         {"maximum", 1000},
                         {"inputs", QJsonObject{{"value", QJsonObject{{"id", 1340}, {"paramNr", 71}}}}}});
    // The slot is called directly, so the position can be read without turning the event loop. The
    // maximum of 1000 leaves room for 321.9, so 321 comes from truncation and not from the range.
    ValueChangedWithArgumentManager::getInstance().paramChanged_SLOT(Param(71, 321.9));
    EXPECT_EQ(q->value(), 321);

    // Re-bound from one numeric source to another: only the new one.
    auto r = this->load(
            {{"minimum", 0}, {"maximum", 1000}, {"inputs", QJsonObject{{"value", QJsonObject{{"id", 20}}}}}});
    Q_EMIT(this->adapter.get()->*EngineUiAdapter::getIntSignal(20))(40);
    // Pending events are handled before the position is read, so a change delivered through the
    // event loop has arrived by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(r->value(), 40);
    r->setValueId(100, true, IOSignalDescriptor(), IOPinDescriptor(), -1);
    Q_EMIT(this->adapter.get()->*EngineUiAdapter::getIntSignal(20))(50);
    Q_EMIT(this->adapter.get()->*EngineUiAdapter::getIntSignal(100))(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(r->value(), 60);
}

TYPED_TEST(OrientedSliderTest, IdsRowsAndMetaObject)
{
    auto a = std::make_unique<TypeParam>();
    a->initJson();
    EXPECT_EQ(a->getId(), this->name() + "_1");
    EXPECT_EQ(a->toJson().value("typeStr").toString(), this->name());
    auto b = std::make_unique<TypeParam>();
    // The id is given on construction, as b never calls initJson. While a lives, b gets number 2;
    // once a is destroyed, its number 1 is free and c takes it, although b still holds 2.
    EXPECT_EQ(b->getId(), this->name() + "_2");
    a.reset();
    auto c = std::make_unique<TypeParam>();
    EXPECT_EQ(c->getId(), this->name() + "_1");
    // The shared base class must not leave an id under its own name.
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("Slider_1")), nullptr);

    TableWidgetsFactory factory;
    QWidget table;
    const QList<EditorRow> rows = c->getEditorRows(factory, &table);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().first, QStringLiteral("classLabel"));
    EXPECT_EQ(qobject_cast<QLabel *>(rows.last().second)->text(), this->name());
    EXPECT_EQ(rows.at(rows.size() - 2).first, QStringLiteral("Output: valueChanged"));

    const QMetaObject &mo = TypeParam::staticMetaObject;
    EXPECT_EQ(QString::fromLatin1(mo.className()), this->name());
    EXPECT_STREQ(mo.superClass()->className(), "Slider");
    // methodCount includes inherited methods, so equal counts mean that the subclass adds no
    // signal, slot or invokable method.
    EXPECT_EQ(mo.methodCount(), Slider::staticMetaObject.methodCount());
}

// A horizontal and a vertical slider on an empty screen both take number 1.
TEST_F(DetachedWidgetsTest, BothOrientationsTakeTheirOwnFirstNumber)
{
    // Both sliders are alive at once, so the second number 1 cannot be a reused one: numbers are
    // counted per type name.
    HorizontalSlider h;
    VerticalSlider v;
    EXPECT_EQ(h.getId(), QStringLiteral("HorizontalSlider_1"));
    EXPECT_EQ(v.getId(), QStringLiteral("VerticalSlider_1"));
}

} // namespace
