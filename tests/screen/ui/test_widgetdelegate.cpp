#include "screen/widgetbase.h"
#include "screentestwidgets.h"

#include <QJsonArray>
#include <climits>
#include <gtest/gtest.h>

namespace {

const QString kUnsetPin = QStringLiteral("IP;-1;dig;out;-1");

class WidgetDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { WidgetBase::clearIdMap(); }
    void TearDown() override { WidgetBase::clearIdMap(); }

    TestScreenWidget w;
    WidgetBaseDelegate &d() { return *w.getDelegate(); }
};

TEST_F(WidgetDelegateTest, UnsetTargetTextsMatchTheDescriptors)
{
    EXPECT_EQ(bindingkeys::unsetPinText(), kUnsetPin);
    EXPECT_EQ(bindingkeys::unsetSignalText(), QStringLiteral("none;-1"));
}

TEST_F(WidgetDelegateTest, RecordReadsFallBackToTheirDefaults)
{
    // No binding objects at all.
    EXPECT_EQ(d().getInputId("text"), 0);
    EXPECT_EQ(d().getInputParamNr("text"), -1);
    EXPECT_EQ(d().getInputPinDesc("text"), kUnsetPin);
    EXPECT_EQ(d().getInputSigDesc("text"), QStringLiteral("None"));
    EXPECT_EQ(d().getOutputId("clicked"), 0);
    EXPECT_EQ(d().getOutputParamNr("clicked"), -1);
    EXPECT_EQ(d().getOutputPinDesc("clicked"), QString()); // not the unset pin text
    EXPECT_EQ(d().getOutputScript("clicked").scriptName, QString());
    EXPECT_EQ(d().getOutputScript("clicked").location, Screen);
    EXPECT_FALSE(d().getOutputSsosb("clicked"));

    // Wrong JSON types and non-integral numbers read as the defaults.
    w.setJsonValue(
            "inputs",
            QJsonObject{
                    {"text", QJsonObject{{"id", 520.5}, {"paramNr", "7"}, {"pinDesc", 3}, {"sigDesc", QJsonArray{}}}},
                    {"value", 17}});
    EXPECT_EQ(d().getInputId("text"), 0);
    EXPECT_EQ(d().getInputParamNr("text"), -1);
    EXPECT_EQ(d().getInputPinDesc("text"), kUnsetPin);
    EXPECT_EQ(d().getInputSigDesc("text"), QStringLiteral("None"));
    EXPECT_EQ(d().getInputId("value"), 0); // a record that is no object
    w.setJsonValue("inputs", QStringLiteral("garbage"));
    EXPECT_EQ(d().getInputId("text"), 0);
}

TEST_F(WidgetDelegateTest, SignalDescriptionIsNormalised)
{
    struct Case
    {
        QJsonValue stored;
        QString shown;
    };
    const Case cases[] = {
            {QJsonValue(), "None"}, {"None", "None"}, {"none;-1", "None"}, {"no separator", "None"}, {"a;b;c", "None"},
    };
    for (const Case &c : cases) {
        QJsonObject rec{{"id", 520}};
        if (!c.stored.isUndefined())
            rec.insert("sigDesc", c.stored);
        w.setJsonValue("inputs", QJsonObject{{"state", rec}});
        EXPECT_EQ(d().getInputSigDesc("state"), c.shown) << c.stored.toString().toStdString();
    }
    // A readable signal keeps its text form.
    const IOSignalDescriptor sig(iofnHome, 3, nullptr);
    w.setJsonValue("inputs", QJsonObject{{"state", QJsonObject{{"sigDesc", sig.toString()}}}});
    EXPECT_EQ(d().getInputSigDesc("state"), sig.toUserString());
    EXPECT_NE(sig.toUserString(), QStringLiteral("None"));
}

TEST_F(WidgetDelegateTest, OutputRecordReads)
{
    w.setJsonValue("outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10},
                                                                  {"scriptName", "probe"},
                                                                  {"scriptLocation", "profile"},
                                                                  {"ssosb", true},
                                                                  {"pinDesc", "IP;0;dig;out;3"},
                                                                  {"paramNr", 42}}},
                                          {"pressed", QJsonObject{{"scriptLocation", "Profile"}}}});
    EXPECT_EQ(d().getOutputId("clicked"), 10);
    EXPECT_EQ(d().getOutputScript("clicked").scriptName, QStringLiteral("probe"));
    EXPECT_EQ(d().getOutputScript("clicked").location, Profile);
    EXPECT_TRUE(d().getOutputSsosb("clicked"));
    EXPECT_EQ(d().getOutputPinDesc("clicked"), QStringLiteral("IP;0;dig;out;3"));
    EXPECT_EQ(d().getOutputParamNr("clicked"), 42);
    // Only "profile" itself means the profile's folder.
    EXPECT_EQ(d().getOutputScript("pressed").location, Screen);
}

TEST_F(WidgetDelegateTest, PlainKeyReads)
{
    struct Case
    {
        QJsonValue stored;
        QColor color;
    };
    const Case colors[] = {
            {16777215, QColor(255, 255, 255)},
            {-1, QColor(255, 255, 255)},
            {"red", QColor(0, 0, 0)},
            {0x123456, QColor(0x12, 0x34, 0x56)},
            {static_cast<int>(0xFF102030u), QColor(0x10, 0x20, 0x30)},
            {1.5, QColor(0, 0, 0)},
    };
    for (const Case &c : colors) {
        w.setJsonValue("color", c.stored);
        const QColor got = d().getColor("color");
        EXPECT_EQ(got, c.color) << c.stored.toVariant().toString().toStdString();
        EXPECT_EQ(got.alpha(), 255);
    }
    w.setJsonValue("n", 10.9);
    EXPECT_EQ(d().getInt("n"), 10);
    w.setJsonValue("n", -10.9);
    EXPECT_EQ(d().getInt("n"), -10);
    w.setJsonValue("n", 1e300);
    EXPECT_EQ(d().getInt("n"), INT_MAX);
    w.setJsonValue("n", "12");
    EXPECT_EQ(d().getInt("n"), 0);
    EXPECT_EQ(d().getString("n"), QStringLiteral("12"));
    EXPECT_EQ(d().getString("absent"), QString());
    w.setJsonValue("b", 1);
    EXPECT_FALSE(d().getBool("b"));
    w.setJsonValue("b", true);
    EXPECT_TRUE(d().getBool("b"));
    EXPECT_EQ(d().getId(), w.getId());
}

TEST_F(WidgetDelegateTest, ResetTargetsClearsOnlyTheTargets)
{
    w.setJsonValue("outputs", QJsonObject{{"clicked", QJsonObject{{"id", 10},
                                                                  {"scriptName", "probe"},
                                                                  {"scriptLocation", "profile"},
                                                                  {"ssosb", true},
                                                                  {"paramNr", 5},
                                                                  {"extra", "kept"}}}});
    d().resetOutputTargets("clicked");
    const QJsonObject out = w.getJsonValue("outputs").toObject().value("clicked").toObject();
    EXPECT_EQ(out, (QJsonObject{{"id", 10},
                                {"scriptName", ""},
                                {"scriptLocation", "profile"},
                                {"ssosb", true},
                                {"paramNr", 5},
                                {"extra", "kept"},
                                {"sigDesc", "none;-1"},
                                {"pinDesc", kUnsetPin}}));

    // Inputs: creates "inputs" and the record when absent; id and paramNr stay.
    d().resetInputTargets("value");
    EXPECT_EQ(w.getJsonValue("inputs").toObject().value("value").toObject(),
              (QJsonObject{{"sigDesc", "none;-1"}, {"pinDesc", kUnsetPin}}));
    w.setJsonValue(
            "inputs",
            QJsonObject{{"text",
                         QJsonObject{{"id", 530}, {"paramNr", 3}, {"pinDesc", "IP;0;dig;in;4"}, {"sigDesc", "x;1"}}},
                        {"value", QJsonObject{{"id", 20}}}});
    d().resetInputTargets("text");
    const QJsonObject in = w.getJsonValue("inputs").toObject();
    EXPECT_EQ(in.value("text").toObject(),
              (QJsonObject{{"id", 530}, {"paramNr", 3}, {"pinDesc", kUnsetPin}, {"sigDesc", "none;-1"}}));
    EXPECT_EQ(in.value("value").toObject(), (QJsonObject{{"id", 20}}));
}

TEST_F(WidgetDelegateTest, ClipboardOutlivesScreenLoads)
{
    WidgetBaseDelegate::clipboard.clear();
    w.initJson();
    WidgetBaseDelegate::clipboard.append(d().toJson());
    WidgetBase::clearIdMap();
    ASSERT_EQ(WidgetBaseDelegate::clipboard.size(), 1);
    EXPECT_EQ(WidgetBaseDelegate::clipboard.first().value("typeStr").toString(), QStringLiteral("TestScreenWidget"));
    WidgetBaseDelegate::clipboard.clear();
}

} // namespace
