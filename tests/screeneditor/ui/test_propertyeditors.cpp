// The property editors' commit rules, the enumeration boxes' value tables and the merge of one
// row over several selected widgets, on real editors and real screen widgets.
#include "screen/guioperationshistory.h"
#include "screen/ui/screentestwidgets.h"
#include "screeneditor/bindingconfwidgets.h"
#include "screeneditor/regexpvalidator.h"
#include "screeneditor/tablewidgetsfactory.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A screen widget whose properties are its JSON store: reading a definition back restores every
// key, as the real widgets' own keys are restored.
class StoreWidget : public TestScreenWidget
{
public:
    // The loop writes the keys that json holds and removes none, so a key stored after a snapshot
    // is not taken away by this loop when that snapshot is read back.
    void fromJson(const QJsonObject &json) override
    {
        WidgetBase::fromJson(json);
        for (auto it = json.begin(); it != json.end(); ++it)
            setJsonValue(it.key(), it.value());
    }
};

// A store widget with every setter call counted.
struct Rig
{
    Rig()
    {
        w = std::make_unique<StoreWidget>();
        w->initJson();
    }
    // Counts each call but stores only when toJson is set, so a call without it shows in calls and
    // leaves the store alone. The lambda keeps this, so a Rig must stay at its address as long as
    // its editors may commit.
    template<class T>
    RowSetter<T> setter(const QString &key)
    {
        return [this, key](T v, bool toJson) {
            ++calls;
            if (toJson)
                w->setJsonValue(key, QJsonValue::fromVariant(QVariant::fromValue(v)));
        };
    }
    // Stores on every call, whatever the flag says, so the stored number and the call count move
    // together.
    RowSetter<int> intSetter(const QString &key)
    {
        return [this, key](int v, bool) {
            ++calls;
            w->setJsonValue(key, v);
        };
    }
    std::unique_ptr<StoreWidget> w;
    int calls = 0;
};

class EditorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        // The runner is static and the tests' runners capture local variables by reference, so it
        // must not outlast the test that set it.
        TableWidgetsFactory::dialogRunner = nullptr;
        GuiOperationsHistory::instance().clear();
        // The rigs go before parent and the editors made under it, whose setters point into them.
        // From here on no editor may commit.
        rigs.clear();
        WidgetBase::clearIdMap();
    }
    // Each Rig has its own allocation, so the reference returned stays valid when the vector grows
    // and moves its pointers.
    Rig &rig()
    {
        rigs.push_back(std::make_unique<Rig>());
        return *rigs.back();
    }
    static int historySize() { return GuiOperationsHistory::instance().size(); }

    TableWidgetsFactory f;
    QWidget parent;
    std::vector<std::unique_ptr<Rig>> rigs;
};

// Every enumeration box: its items, which item a stored value shows, and the value an item hands on.
TEST_F(EditorsTest, EnumerationBoxesShowAndHandTheirTableValues)
{
    struct Case
    {
        const char *name;
        // A function and not a finished box, because every stored value is tried on a new box over
        // a new rig.
        std::function<QComboBox *(Rig &)> make;
        QStringList items;
        QList<QPair<int, int>> storedToIndex; // stored value -> current index (-1 none)
        QList<int> values;                    // the value each item hands on
    };
    // Wraps a maker so that its result comes back as a combo box. A widget of another kind becomes
    // null, which the ASSERT_TRUE in the loop reports.
    auto box = [](auto maker) {
        return [maker](Rig &r) {
            return qobject_cast<QComboBox *>(maker(r));
        };
    };
    // Each row gives the item texts, some stored values with the index they must show, and the
    // value behind each item. For the layout type, stored 4 shows item 4, while 5 and -1 match no
    // item and leave the box at -1.
    const QList<Case> cases = {
            {"layout type",
             box([this](Rig &r) {
                 return f.makeComboBoxToLayouttypeWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"Free Layout", "Horizontal Layout", "Vertical Layout", "Grid Layout", "Form Layout"},
             {{0, 0}, {4, 4}, {5, -1}, {-1, -1}},
             {0, 1, 2, 3, 4}},
            {"view",
             box([this](Rig &r) {
                 return f.makeComboBoxToViewWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"Top View", "Bottom View", "Right View", "Left View", "Front View", "Rear View", "Isometric View"},
             {{6, 6}, {7, -1}},
             {0, 1, 2, 3, 4, 5, 6}},
            {"color mode",
             box([this](Rig &r) {
                 return f.makeComboBoxToColormodeWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"None", "Color", "Grayscale"},
             {{2, 2}, {3, -1}},
             {0, 1, 2}},
            {"pixmap scaling",
             box([this](Rig &r) {
                 return f.makeComboBoxToLabelpixscalingWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"None", "Normal", "KeepAspect"},
             {{1, 1}},
             {0, 1, 2}},
            {"shadow",
             box([this](Rig &r) {
                 // Values and indexes differ here: the items stand for 16, 32 and 48, so stored 48
                 // shows item 2, and 0 or 1 shows none although both would be valid indexes.
                 return f.makeComboBoxToFrameshadowWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"plain", "raised", "sunken"},
             {{48, 2}, {16, 0}, {0, -1}, {1, -1}},
             {16, 32, 48}},
            {"shape",
             box([this](Rig &r) {
                 return f.makeComboBoxToFrameshapeWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
             }),
             {"no frame", "box", "panel", "styled panel", "horizontal line", "vertical line", "windows styled panel"},
             {{3, 3}, {6, 6}, {7, -1}},
             {0, 1, 2, 3, 4, 5, 6}},
            {"scroll bar policy",
             box([this](Rig &r) {
                 return f.makeComboBoxToScrollbarpolicyWidget(
                         "k", r.w->getDelegate(),
                         [&r](Qt::ScrollBarPolicy v, bool) {
                             // Written out because the setter takes a Qt enumeration, which
                             // intSetter does not. The store still holds the plain number, so the
                             // same checks work for all rows.
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"As Needed", "Always Off", "Always On"},
             {{2, 2}, {3, -1}},
             {0, 1, 2}},
            {"tool button style",
             box([this](Rig &r) {
                 return f.makeComboBoxToToolbuttonstyleWidget(
                         "k", r.w->getDelegate(),
                         [&r](Qt::ToolButtonStyle v, bool) {
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"icon only", "text only", "text beside icon", "text under icon", "follow style"},
             {{4, 4}, {5, -1}},
             {0, 1, 2, 3, 4}},
            {"orientation",
             box([this](Rig &r) {
                 // The two values start at 1, so each lies one above its index: stored 2 shows
                 // item 1, and 0 and 3 show nothing.
                 return f.makeComboBoxToOrientationWidget(
                         "k", r.w->getDelegate(),
                         [&r](Qt::Orientation v, bool) {
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"horizontal", "vertical"},
             {{2, 1}, {1, 0}, {0, -1}, {3, -1}},
             {1, 2}},
            {"size policy",
             box([this](Rig &r) {
                 // The items do not follow the numeric order: 4 is item 2 and 3 is item 5. Numbers
                 // that belong to no item, such as 2, 6 and -3, show the last item, "Ignored",
                 // instead of leaving the box empty.
                 return f.makeComboBoxToSizepolicyWidget(
                         "k", r.w->getDelegate(),
                         [&r](QSizePolicy::Policy v, bool) {
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"Fixed", "Minimum", "Maximum", "Preferred", "Expanding", "Minimum Expanding", "Ignored"},
             {{0, 0}, {4, 2}, {3, 5}, {13, 6}, {2, 6}, {6, 6}, {-3, 6}},
             {0, 1, 4, 5, 7, 3, 13}},
            {"horizontal alignment",
             box([this](Rig &r) {
                 // The stored number is a set of alignment flags, and parts for the other
                 // direction may be mixed in. 129 is 128 + 1 and shows left. 256 and 0 carry no
                 // horizontal flag and show left too. Mixed horizontal flags also have fixed
                 // answers: 3 shows right, 5 center, 6 and 7 justify, while 9 shows nothing.
                 return f.makeComboBoxToHoralignmentWidget(
                         "k", r.w->getDelegate(),
                         [&r](Qt::Alignment v, bool) {
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"left", "right", "center", "justify"},
             {{8, 3}, {129, 0}, {256, 0}, {0, 0}, {6, 3}, {7, 3}, {3, 1}, {5, 2}, {9, -1}},
             {1, 2, 4, 8}},
            {"vertical alignment",
             box([this](Rig &r) {
                 // The same 129 that shows left in the horizontal box shows center here, through
                 // its 128. With no flag at all the box falls to its last item: 0 shows baseline,
                 // where the horizontal box falls to its first.
                 return f.makeComboBoxToVeralignmentWidget(
                         "k", r.w->getDelegate(),
                         [&r](Qt::Alignment v, bool) {
                             r.w->setJsonValue("k", int(v));
                             ++r.calls;
                         },
                         &parent);
             }),
             {"top", "bottom", "center", "baseline"},
             {{129, 2}, {256, 3}, {0, 3}, {32, 0}, {64, 1}},
             {32, 64, 128, 256}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Items in order; a stored value shows its item, building commits nothing.
        for (const auto &stored : c.storedToIndex) {
            GuiOperationsHistory::instance().clear();
            // A new rig for each stored value, so zero calls speaks for the building of this one
            // box.
            Rig &r = rig();
            r.w->setJsonValue("k", stored.first);
            QComboBox *combo = c.make(r);
            ASSERT_TRUE(combo);
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(combo->currentIndex(), stored.second) << "stored " << stored.first;
            EXPECT_EQ(r.calls, 0);
            EXPECT_EQ(historySize(), 0);
        }
        // Every item hands its value on, one setter call and one history step each; choosing
        // the current item again does nothing.
        Rig &r = rig();
        // A number that no table lists as an item's value, so the walk through the items does not
        // begin on a stored match.
        r.w->setJsonValue("k", -100);
        QComboBox *combo = c.make(r);
        for (int i = 0; i < c.values.size(); ++i) {
            GuiOperationsHistory::instance().clear();
            const int callsBefore = r.calls;
            // Only item 0 can be met here, when the box shows it for an unknown value. After each
            // pass the box stands at i, so the next item always differs.
            if (combo->currentIndex() == i)
                continue; // the box already stands there
            combo->setCurrentIndex(i);
            EXPECT_EQ(r.w->getJsonValue("k").toInt(), c.values.at(i)) << "item " << i;
            EXPECT_EQ(r.calls, callsBefore + 1);
            EXPECT_EQ(historySize(), 1);
            combo->setCurrentIndex(i);
            EXPECT_EQ(r.calls, callsBefore + 1);
        }
    }
}

TEST_F(EditorsTest, SpinBoxesGroupOneEditIntoOneStepPerEditor)
{
    Rig &r = rig();
    r.w->setJsonValue("n", 4);
    auto *spin = qobject_cast<QSpinBox *>(f.makeSpinBoxWidget("n", r.w->getDelegate(), r.intSetter("n"), &parent));
    ASSERT_TRUE(spin);
    // Five steps take 4 to 9 with a setter call each, but only the first of them records, because
    // the edit stays open until editingFinished.
    for (int i = 0; i < 5; ++i)
        spin->stepUp();
    // Emitted by hand, since stepping does not signal the end of an edit.
    Q_EMIT spin->editingFinished();
    EXPECT_EQ(r.calls, 5);
    EXPECT_EQ(r.w->getJsonValue("n").toInt(), 9);
    ASSERT_EQ(historySize(), 1);
    // Goes back to 4, the value before the whole edit, and not to 8, the value before the last
    // step.
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(r.w->getJsonValue("n").toInt(), 4);
    GuiOperationsHistory::instance().redo();
    spin->stepUp();
    EXPECT_EQ(historySize(), 2); // the next edit records again

    // A box destroyed in the middle of its edit keeps no other box from recording.
    Rig &other = rig();
    auto *first
            = qobject_cast<QSpinBox *>(f.makeSpinBoxWidget("n", other.w->getDelegate(), other.intSetter("n"), &parent));
    // Opens an edit that never gets its editingFinished. If the open state were shared between
    // boxes, the second box below would take its own change for a part of this edit and record
    // nothing.
    first->setValue(3);
    delete first;
    auto *second
            = qobject_cast<QSpinBox *>(f.makeSpinBoxWidget("n", other.w->getDelegate(), other.intSetter("n"), &parent));
    // Read after the first box's edit, so the difference counts the second box's record alone.
    const int before = historySize();
    second->setValue(7);
    EXPECT_EQ(historySize(), before + 1);

    // The decimal box carries whole numbers: 2.75 shows as 2, 3.6 stores 3; negative shows 0.
    Rig &d = rig();
    d.w->setJsonValue("v", 2.75);
    QList<double> got;
    auto *dspin = qobject_cast<QDoubleSpinBox *>(f.makeDoubleSpinBoxWidget(
            "v", d.w->getDelegate(), [&](double v, bool) { got << v; }, &parent));
    // The fraction is cut off and not rounded: 2.75 would round to 3, and 3.6 to 4.
    EXPECT_EQ(dspin->value(), 2.0);
    dspin->setValue(3.6);
    EXPECT_EQ(got, QList<double>{3.0});
    d.w->setJsonValue("v", -5);
    auto *negative = qobject_cast<QDoubleSpinBox *>(f.makeDoubleSpinBoxWidget(
            "v", d.w->getDelegate(), [&](double v, bool) { got << v; }, &parent));
    EXPECT_EQ(negative->value(), 0.0);
    // Still one entry: neither building a box over 2.75 nor over -5 called the setter, although
    // both show another number than the stored one.
    EXPECT_EQ(got.size(), 1);
}

TEST_F(EditorsTest, TextEditorsCommitOnlyChangesAndValidatorsExplainRefusals)
{
    Rig &r = rig();
    r.w->setJsonValue("t", "a");
    auto *edit = qobject_cast<QLineEdit *>(
            f.makeLineEditWidget("t", r.w->getDelegate(), r.setter<const QString &>("t"), &parent));
    // The end of an edit is compared with the stored value, so leaving a field untouched adds no
    // undo step.
    Q_EMIT edit->editingFinished(); // unchanged: nothing
    EXPECT_EQ(r.calls, 0);
    // setText() alone commits nothing; the editor waits for editingFinished, which the test emits
    // itself.
    edit->setText("b");
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(historySize(), 1);

    // Whole numbers: 007 commits 7; a number too big for an int shows the stored value again.
    r.w->setJsonValue("m", 5);
    auto *number
            = qobject_cast<QLineEdit *>(f.makeLineEditToIntWidget("m", r.w->getDelegate(), r.intSetter("m"), &parent));
    number->setText("007");
    Q_EMIT number->editingFinished();
    EXPECT_EQ(r.w->getJsonValue("m").toInt(), 7);
    // The value does not fit an int, so the commit is dropped and the field goes back to 7. The
    // history count of two below stands for the "b" of the first field and the 7 of this one.
    number->setText("99999999999");
    Q_EMIT number->editingFinished();
    EXPECT_EQ(number->text(), QStringLiteral("7"));
    EXPECT_EQ(historySize(), 2);

    // The validators: the table owns them and they tell a refusal.
    auto *validator = qobject_cast<const RegExpValidator *>(number->validator());
    ASSERT_TRUE(validator);
    EXPECT_EQ(validator->parent(), &parent);
    int rejected = 0;
    QObject::connect(validator, &RegExpValidator::inputRejected, [&] { ++rejected; });
    const struct
    {
        const char *text;
        QValidator::State state;
    } numberCases[] = {{"12", QValidator::Acceptable},
                       {"", QValidator::Intermediate},
                       {"1a", QValidator::Invalid},
                       {"-1", QValidator::Invalid}};
    for (const auto &c : numberCases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), c.state) << c.text;
    }
    // The refusals are "1a" and "-1". The empty text is only Intermediate, which lets the operator
    // clear the field before typing, and emits nothing.
    EXPECT_EQ(rejected, 2);
    auto *name = qobject_cast<QLineEdit *>(
            f.makeLineEditToNameWidget("t", r.w->getDelegate(), r.setter<const QString &>("t"), &parent));
    // The second column is "1" where the text may be typed: letters, digits, underscore and space
    // pass, hyphen and dot do not.
    const char *nameCases[][2] = {{"spindle_1 a", "1"}, {"a-b", "0"}, {"a.b", "0"}};
    for (const auto &c : nameCases) {
        QString text = QString::fromLatin1(c[0]);
        int pos = 0;
        // Anything but Invalid counts as accepted, so an Intermediate answer would pass as well.
        EXPECT_EQ(name->validator()->validate(text, pos) != QValidator::Invalid, c[1][0] == '1') << c[0];
    }

    // Multi-line: every change one entry.
    const int before = historySize();
    auto *plain = qobject_cast<QPlainTextEdit *>(
            f.makePlainTextEditWidget("css", r.w->getDelegate(), r.setter<const QString &>("css"), &parent));
    EXPECT_GE(plain->minimumHeight(), 60);
    // QPlainTextEdit has no editingFinished signal to end an edit, so the three keys give three
    // undo steps, unlike the single-line fields above.
    QTest::keyClicks(plain, "abc");
    EXPECT_EQ(historySize(), before + 3);
}

TEST_F(EditorsTest, ChooserRecordsBeforeItsDialogAndACancelChangesNothing)
{
    Rig &r = rig();
    // The color is stored as one number whose bytes are red, green and blue: 0x123456 must open
    // the dialog at 0x12, 0x34, 0x56.
    r.w->setJsonValue("color", 0x123456);
    QList<QColor> colors;
    auto *button = qobject_cast<QPushButton *>(f.makeColorSelectionWidget(
            "color", r.w->getDelegate(), [&](const QColor &c, bool) { colors << c; }, &parent));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Color Selection"));
    QColor shown;
    bool onTop = false;
    // Stands in for running the dialog: it looks at the dialog the factory prepared and returns
    // the result code, so no window waits for an operator.
    TableWidgetsFactory::dialogRunner = [&](QDialog *dialog) {
        auto *cd = qobject_cast<QColorDialog *>(dialog);
        shown = cd ? cd->currentColor() : QColor();
        onTop = dialog->windowFlags() & Qt::WindowStaysOnTopHint;
        return int(QDialog::Rejected);
    };
    const QJsonObject before = r.w->toJson();
    button->click();
    EXPECT_EQ(shown, QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(colors.isEmpty());
    // The record is made before the dialog's answer is known, so a cancel leaves one step too.
    // Undoing it must change nothing, as the next comparison shows.
    ASSERT_EQ(historySize(), 1);
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(r.w->toJson(), before);

    TableWidgetsFactory::dialogRunner = [](QDialog *dialog) {
        static_cast<QColorDialog *>(dialog)->setCurrentColor(Qt::red);
        // done() is what makes a QColorDialog take its current color as the selected one; the
        // returned code alone would not do that.
        dialog->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    };
    button->click();
    EXPECT_EQ(colors, QList<QColor>{QColor(Qt::red)});
}

// The pixmap and icon rows read the picture the operator chose by the rule of outside files, with
// the size its header gives checked against what a screen's pictures may hold before it is
// decoded: a pipe (never opened: the window would wait for a writer), /dev/zero and a header
// announcing 20000 x 20000 pixels are refused in a box that says why, and the row keeps its value;
// an ordinary picture is set.
TEST_F(EditorsTest, PicturesChosenForTheScreenAreReadByTheRuleAndRefusalsAreSaid)
{
    QTemporaryDir dir;
    const testutil::HoldingFiles holding = testutil::makeHoldingFiles(dir.path(), QStringLiteral(".png"));
    // Without the special files the refusal cases would prove nothing, so the test stops here.
    ASSERT_TRUE(holding.made);
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 90));
    ASSERT_TRUE(image.save(good));
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    // The reasons are compared word for word. The picture with the large header announces 400
    // million pixels against a limit of 8.39 million, so its text has to name both the size and
    // the limit.
    const struct
    {
        QString path;
        QString reason; // empty: it is set
    } cases[] = {
            {holding.pipe, notRegular},
            {holding.zero, notRegular},
            {holding.liar,
             QStringLiteral("It is a picture of 20000 x 20000 pixels, more than the limit of 8.39 million "
                            "pixels.")},
            {good, QString()},
    };
    Rig &r = rig();
    // The setters note sizes only: 24 x 16 is enough to tell that the chosen picture arrived, and
    // an empty list that the setter was not called.
    QList<QSize> pixmaps;
    QList<QSize> icons;
    auto *pixmapButton = qobject_cast<QPushButton *>(f.makePixmapSelectionWidget(
            "pixmap", r.w->getDelegate(), [&](const QPixmap &p, bool) { pixmaps << p.size(); }, &parent));
    // value(0) gives an invalid size for an icon without pictures, so such an icon fails the
    // comparison instead of reading past the end of the list.
    auto *iconButton = qobject_cast<QPushButton *>(f.makeIconSelectionWidget(
            "icon", r.w->getDelegate(), [&](const QIcon &i, bool) { icons << i.availableSizes().value(0); }, &parent));
    ASSERT_TRUE(pixmapButton && iconButton);
    QString chosen;
    QStringList boxes;
    // One runner serves both dialogs of a click: the file dialog, and the message box that may
    // follow it. It reads chosen by reference, so the loop sets the path before it clicks.
    TableWidgetsFactory::dialogRunner = [&](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            boxes << box->text();
            return int(QMessageBox::Ok);
        }
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            // The file is selected before done(), so the accepted dialog already holds the path.
            files->selectFile(chosen);
            dialog->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        }
        // A dialog of any other kind fails the test and is rejected, so the click still returns.
        ADD_FAILURE() << dialog->metaObject()->className();
        return int(QDialog::Rejected);
    };
    // Set up before the first click, so that a reader that does open the pipe cannot hang the
    // test. The check after the loop then requires that it never had to step in.
    testutil::PipeUnblocker unblocker(holding.pipe);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        chosen = c.path;
        for (QPushButton *button : {pixmapButton, iconButton}) {
            // Emptied for each button, so the lists hold the outcome of one click only.
            boxes.clear();
            pixmaps.clear();
            icons.clear();
            button->click();
            if (c.reason.isEmpty()) {
                EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
                EXPECT_EQ(button == pixmapButton ? pixmaps : icons, QList<QSize>{QSize(24, 16)});
            } else {
                // Comparing the whole list also requires exactly one box: a second message for the
                // same file would fail.
                EXPECT_EQ(boxes,
                          QStringList{QStringLiteral("The picture %1 was not opened. %2").arg(c.path, c.reason)});
                EXPECT_TRUE(pixmaps.isEmpty() && icons.isEmpty());
            }
        }
    }
    EXPECT_FALSE(unblocker.unblocked());
}

// Editors of one row over several widgets: the first shows, marks differing values and hands
// every edit on; one edit that reaches several widgets is one undo step.
TEST_F(EditorsTest, MergedRowsMarkDifferencesAndForwardEditsAsOneStep)
{
    // Nothing to merge gives null, so a caller has to check the result before using it.
    EXPECT_EQ(f.mergeWidgets({}), nullptr);
    const QString marker = TableWidgetsFactory::differentValuesText();

    // Combo boxes at 0, 1 and 2.
    QList<Rig *> rs;
    QList<QWidget *> combos;
    for (int i = 0; i < 3; ++i) {
        Rig &r = rig();
        r.w->setJsonValue("k", i);
        rs << &r;
        combos << f.makeComboBoxToLayouttypeWidget("k", r.w->getDelegate(), r.intSetter("k"), &parent);
    }
    auto *shown = qobject_cast<QComboBox *>(f.mergeWidgets(combos));
    ASSERT_EQ(shown, combos.first());
    // The five layout types plus one entry for the marker, which is the current one because 0, 1
    // and 2 differ.
    EXPECT_EQ(shown->count(), 6);
    EXPECT_EQ(shown->currentText(), marker);
    EXPECT_EQ(historySize(), 0);
    // A real choice removes the marker entry, bringing the count back to five, and sets the other
    // boxes to the same item. The box already at 1 does not change and so calls no setter.
    shown->setCurrentIndex(1);
    EXPECT_EQ(shown->count(), 5);
    for (Rig *r : rs)
        EXPECT_EQ(r->w->getJsonValue("k").toInt(), 1);
    EXPECT_EQ(rs[0]->calls + rs[1]->calls + rs[2]->calls, 2); // the second stood at 1 already
    ASSERT_EQ(historySize(), 1);
    // One undo takes each widget back to its own earlier value, 0 and 2, not to a common one.
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(rs[0]->w->getJsonValue("k").toInt(), 0);
    EXPECT_EQ(rs[2]->w->getJsonValue("k").toInt(), 2);
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(rs[2]->w->getJsonValue("k").toInt(), 1);

    // A list of one is returned unchanged; editors of different kinds merge to nothing.
    Rig &single = rig();
    QWidget *alone = f.makeCheckBoxWidget("b", single.w->getDelegate(), single.setter<bool>("b"), &parent);
    EXPECT_EQ(f.mergeWidgets({alone}), alone);
    EXPECT_EQ(qobject_cast<QCheckBox *>(alone)->text(), QString());
    // The row cannot show a check box and a combo box as one editor, so the caller gets null here
    // as well.
    EXPECT_EQ(f.mergeWidgets({alone, combos.first()}), nullptr);

    // Check boxes that differ: partially checked with the marker, nothing committed.
    GuiOperationsHistory::instance().clear();
    Rig &c1 = rig();
    Rig &c2 = rig();
    // Nothing is stored under "b" for c1, which reads as false, so the two boxes differ.
    c2.w->setJsonValue("b", true);
    QWidget *b1 = f.makeCheckBoxWidget("b", c1.w->getDelegate(), c1.setter<bool>("b"), &parent);
    QWidget *b2 = f.makeCheckBoxWidget("b", c2.w->getDelegate(), c2.setter<bool>("b"), &parent);
    auto *box = qobject_cast<QCheckBox *>(f.mergeWidgets({b1, b2}));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(box->text(), marker);
    EXPECT_EQ(historySize(), 0);
    // The click is passed on as a click and not as a value: c1 goes from false to true and c2 from
    // true to false. They still differ afterwards, yet the marker is gone, and both changes share
    // one undo step.
    box->click();
    EXPECT_EQ(box->text(), QString());
    EXPECT_TRUE(c1.w->getJsonValue("b").toBool());
    EXPECT_FALSE(c2.w->getJsonValue("b").toBool()); // toggled from its own state
    EXPECT_EQ(historySize(), 1);

    // Spin boxes at 5 and 7: the suffix marks them; typing 9 sets both, one step.
    GuiOperationsHistory::instance().clear();
    Rig &s1 = rig();
    Rig &s2 = rig();
    s1.w->setJsonValue("n", 5);
    s2.w->setJsonValue("n", 7);
    QWidget *sp1 = f.makeSpinBoxWidget("n", s1.w->getDelegate(), s1.intSetter("n"), &parent);
    QWidget *sp2 = f.makeSpinBoxWidget("n", s2.w->getDelegate(), s2.intSetter("n"), &parent);
    auto *spin = qobject_cast<QSpinBox *>(f.mergeWidgets({sp1, sp2}));
    ASSERT_TRUE(spin);
    // The number shown is the first widget's 5; only the suffix tells that another value exists.
    // Merging must not write that 5 into the second widget.
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(spin->suffix(), marker);
    spin->setValue(9);
    Q_EMIT spin->editingFinished();
    EXPECT_EQ(spin->suffix(), QString());
    EXPECT_EQ(s1.w->getJsonValue("n").toInt(), 9);
    EXPECT_EQ(s2.w->getJsonValue("n").toInt(), 9);
    ASSERT_EQ(historySize(), 1);
    // The hidden box's edit ended with the shown one's: the next edit records both again.
    spin->setValue(11);
    EXPECT_EQ(historySize(), 2);
    // Had only the shown box recorded, the second widget would stay at 11 here.
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(s1.w->getJsonValue("n").toInt(), 9);
    EXPECT_EQ(s2.w->getJsonValue("n").toInt(), 9);

    // Line edits: the marker text is never committed; an edit reaches both.
    GuiOperationsHistory::instance().clear();
    Rig &l1 = rig();
    Rig &l2 = rig();
    l1.w->setJsonValue("t", "a");
    l2.w->setJsonValue("t", "b");
    QWidget *e1 = f.makeLineEditWidget("t", l1.w->getDelegate(), l1.setter<const QString &>("t"), &parent);
    QWidget *e2 = f.makeLineEditWidget("t", l2.w->getDelegate(), l2.setter<const QString &>("t"), &parent);
    auto *line = qobject_cast<QLineEdit *>(f.mergeWidgets({e1, e2}));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), marker);
    // The field's text is the marker itself and differs from the stored "a", so the commit has to
    // recognize the marker; otherwise leaving the field would write it into both widgets.
    Q_EMIT line->editingFinished();
    EXPECT_EQ(historySize(), 0);
    // Selecting everything first makes the typed "z" replace the marker, as it would for an
    // operator.
    line->selectAll();
    QTest::keyClicks(line, "z");
    Q_EMIT line->editingFinished();
    EXPECT_EQ(l1.w->getJsonValue("t").toString(), QStringLiteral("z"));
    EXPECT_EQ(l2.w->getJsonValue("t").toString(), QStringLiteral("z"));
    ASSERT_EQ(historySize(), 1);
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(l1.w->getJsonValue("t").toString(), QStringLiteral("a"));
    EXPECT_EQ(l2.w->getJsonValue("t").toString(), QStringLiteral("b"));

    // Binding choosers: the marker entry stands for no id; a choice binds both, one step.
    GuiOperationsHistory::instance().clear();
    Rig &i1 = rig();
    Rig &i2 = rig();
    // Only the second widget has a binding, id 10. The first has none, and that already counts as
    // a difference.
    i2.w->setJsonValue("inputs", QJsonObject{{"text", QJsonObject{{"id", 10}}}});
    QList<int> bound;
    // Makes a setter that notes the id and writes it to the place where the chooser's binding is
    // stored. The JSON objects are copies, so the changed record is put back into inputs and
    // inputs back into the widget; without both steps the change would be lost.
    auto inputSetter = [&bound](Rig &r) {
        return [&bound, &r](int id, bool, IOSignalDescriptor, IOPinDescriptor, int) {
            bound << id;
            QJsonObject inputs = r.w->getJsonValue("inputs").toObject();
            QJsonObject rec = inputs.value("text").toObject();
            rec.insert("id", id);
            inputs.insert("text", rec);
            r.w->setJsonValue("inputs", inputs);
        };
    };
    QWidget *in1 = f.makeInputConfWidget("text", i1.w->getDelegate(), inputSetter(i1), {"QString"}, &parent);
    QWidget *in2 = f.makeInputConfWidget("text", i2.w->getDelegate(), inputSetter(i2), {"QString"}, &parent);
    auto *chooserRow = qobject_cast<InOutConfWidget *>(f.mergeWidgets({in1, in2}));
    ASSERT_TRUE(chooserRow);
    QComboBox *chooser = chooserRow->comboBox();
    EXPECT_EQ(chooser->currentText(), marker);
    // The marker is the last entry. Activating it must not call a setter, since it stands for
    // several bindings at once.
    Q_EMIT chooser->activated(chooser->count() - 1);
    EXPECT_TRUE(bound.isEmpty());
    // The chooser has to offer id 70 for this type; findData() gives -1 otherwise and the checks
    // below fail.
    const int idx = chooser->findData(70);
    chooser->setCurrentIndex(idx);
    // setCurrentIndex() does not emit activated, which belongs to a choice by the operator, so it
    // is emitted here. The two 70s are one call per widget: changing the index did not bind a
    // second time.
    Q_EMIT chooser->activated(idx);
    EXPECT_EQ(bound, (QList<int>{70, 70}));
    EXPECT_EQ(chooser->findText(marker), -1);
    EXPECT_EQ(historySize(), 1);
}

} // namespace
