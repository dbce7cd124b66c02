// The cam grinding settings dialog, offscreen: filled from a tree, Load checks every field and
// hands the engine an "interpreter" tree, a bad field applies nothing.
#include "config/configlist.h"
#include "lasercam/ui/configcaminterpdialog.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds interpreter > camInterpreter > grindPathMaker, GTSPathMaker and reverse. With withGts
// false just the GTSPathMaker node is left out; grindPathMaker and reverse stay, so a dialog left
// empty by such a tree can be put down to that one node.
ConfigList *storedTree(bool withGts = true)
{
    auto *interpreter = new ConfigList(QStringLiteral("interpreter"));
    auto *cam = new ConfigList(QStringLiteral("camInterpreter"));
    auto *grind = new ConfigList(QStringLiteral("grindPathMaker"));
    // Some numbers are spelled differently from how the dialog shows them: 0.00001 comes back as
    // 1e-05 and 0.0200000 as 0.02. This lets the test tell a parsed and reformatted number from
    // copied text.
    const char *grindValues[][2] = {{"allowDecrPerRound", "0.00001"},
                                    {"startAllow", "10.0"},
                                    {"afterFinishAllow", "10.0"},
                                    {"finishCyclesNr", "3"},
                                    {"afterFinishCyclesNr", "2"},
                                    {"linSpeed", "1"},
                                    {"prec", "0.0200000"},
                                    {"almostFinishCyclesNr", "4"},
                                    {"finishVelocity", "1.5"},
                                    {"almostFinishVelocity", "2"},
                                    {"afterFinishVelocity", "3"}};
    for (const auto &kv : grindValues)
        grind->addChild(new ConfigList(QString::fromLatin1(kv[0]), QString::fromLatin1(kv[1])));
    cam->addChild(grind);
    if (withGts) {
        auto *gts = new ConfigList(QStringLiteral("GTSPathMaker"));
        gts->addChild(new ConfigList(QStringLiteral("safeDist"), QStringLiteral("10")));
        gts->addChild(new ConfigList(QStringLiteral("gtsSpeed"), QStringLiteral("5")));
        gts->addChild(new ConfigList(QStringLiteral("gtsArcSpeed"), QStringLiteral("6")));
        gts->addChild(new ConfigList(QStringLiteral("prec"), QStringLiteral("0.02")));
        cam->addChild(gts);
    }
    cam->addChild(new ConfigList(QStringLiteral("reverse"), QStringLiteral("true")));
    interpreter->addChild(cam);
    return interpreter;
}

// Keeps the child order and any duplicates, so comparing the result with a full list also catches
// a moved, extra or repeated node.
QStringList childNames(const ConfigList *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->getChild(i)->getName();
    return names;
}

} // namespace

TEST(ConfigCamInterpDialog, FillsFromTheTreeAndLoadsTheEditedValues)
{
    // What reached the engine (the dialog deletes its tree after the call).
    int calls = 0;
    QString rootName;
    QStringList camChildren, grindChildren, gtsChildren;
    QString reverse, startAllow, allowDecr;
    // Runs during the click on Load. A failed ASSERT in here leaves just this lambda, not the
    // test; the copies not yet made stay empty and the comparisons after the click fail on them.
    ConfigCamInterpDialog dialog(storedTree(), [&](ConfigList *tree) {
        ++calls;
        rootName = tree->getName();
        const ConfigList *cam = tree->findChild(QStringLiteral("camInterpreter"));
        ASSERT_NE(cam, nullptr);
        camChildren = childNames(cam);
        // The reads by index below need exactly these three children: 0 is reverse, 1 the grinding
        // node, 2 the go-to-start node.
        ASSERT_EQ(camChildren.size(), 3);
        reverse = cam->getChild(0)->getValue();
        grindChildren = childNames(cam->getChild(1));
        gtsChildren = childNames(cam->getChild(2));
        startAllow = cam->getChild(1)->findChild(QStringLiteral("startAllow"))->getValue();
        allowDecr = cam->getChild(1)->findChild(QStringLiteral("allowDecrPerRound"))->getValue();
    });
    dialog.show();
    EXPECT_EQ(dialog.field("allowDecrPerRound")->text(), QStringLiteral("1e-05"));
    EXPECT_EQ(dialog.field("prec")->text(), QStringLiteral("0.02"));
    EXPECT_EQ(dialog.field("safeDist")->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog.field("almostFinishCyclesNr")->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.reverseBox()->isChecked());
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(testutil::artefactPath(QStringLiteral("cam-settings-dialog.png"))));

    // Bad fields stop Load and apply nothing; the dialog stays open.
    const struct
    {
        const char *key;
        const char *text;
    } refused[] = {{"safeDist", "0"}, {"finishCyclesNr", "-1"}, {"finishCyclesNr", "2.5"},
                   {"linSpeed", ""},  {"gtsSpeed", "nan"},      {"startAllow", "-0.1"},
                   {"prec", "inf"}};
    // The limits differ by field: safeDist refuses 0, while startAllow refuses -0.1 but takes 0
    // further down. A cycle count must be whole, so 2.5 fails. Qt's number parsing accepts "nan"
    // and "inf", so a successful parse alone is not enough to pass a field.
    for (const auto &r : refused) {
        QLineEdit *edit = dialog.field(r.key);
        const QString before = edit->text();
        edit->setText(QString::fromLatin1(r.text));
        dialog.loadButton()->click();
        EXPECT_EQ(calls, 0) << r.key << " " << r.text;
        EXPECT_TRUE(dialog.isVisible());
        // Puts the good text back so that each row has a single bad field; one left behind would
        // block Load for the later rows and hide a missing check.
        edit->setText(before);
    }

    // Zero is a start allowance and a precision.
    dialog.field("startAllow")->setText("0");
    dialog.field("prec")->setText("0");
    // The stored tree says true, so the "false" expected below can come only from the box.
    dialog.reverseBox()->setChecked(false);
    dialog.loadButton()->click();
    // The copies compared below are filled only by the callback, so there is no point in going on
    // without it.
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rootName, QStringLiteral("interpreter"));
    EXPECT_EQ(camChildren, (QStringList{"reverse", "grindPathMaker", "GTSPathMaker"}));
    EXPECT_EQ(reverse, QStringLiteral("false"));
    // safeDist appears here although storedTree has it only under GTSPathMaker: the one field is
    // written to both nodes, as is prec.
    EXPECT_EQ(grindChildren, (QStringList{"safeDist", "allowDecrPerRound", "startAllow", "afterFinishAllow",
                                          "finishCyclesNr", "afterFinishCyclesNr", "linSpeed", "prec", "finishVelocity",
                                          "almostFinishVelocity", "afterFinishVelocity", "almostFinishCyclesNr"}));
    EXPECT_EQ(gtsChildren, (QStringList{"safeDist", "gtsSpeed", "gtsArcSpeed", "prec"}));
    EXPECT_EQ(startAllow, QStringLiteral("0"));
    EXPECT_EQ(allowDecr, QStringLiteral("1e-05"));
}

TEST(ConfigCamInterpDialog, ATreeWithoutTheGoToStartNodeFillsNothing)
{
    int calls = 0;
    ConfigCamInterpDialog dialog(storedTree(false), [&](ConfigList *) { ++calls; });
    // linSpeed is present in this tree, yet its field stays empty: filling is all or nothing.
    EXPECT_TRUE(dialog.field("linSpeed")->text().isEmpty());
    EXPECT_TRUE(dialog.field("allowDecrPerRound")->text().isEmpty());
    EXPECT_FALSE(dialog.reverseBox()->isChecked());
    // The empty fields are refused like the empty linSpeed in the test above, so an unfilled
    // dialog cannot send a tree.
    dialog.loadButton()->click();
    EXPECT_EQ(calls, 0);
}
