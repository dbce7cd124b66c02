// Screen layouts and the widget factory on real widgets (offscreen): descriptions in and out,
// the position paths the edits use, grid and form placement, the editor's drop handling and one
// undo step per edit.
#include "screen/formboxlayout.h"
#include "screen/freeboxlayout.h"
#include "screen/gridboxlayout.h"
#include "screen/guioperationshistory.h"
#include "screen/layoutoperations.h"
#include "screen/lineboxlayout.h"
#include "screen/splitter.h"
#include "screen/valuechangedwithargumentmanager.h"
#include "screen/widgetfactory.h"
#include "support/testutil.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace {

// The id register, the selection, the main layout and the edit history are reached through static
// calls, so they outlive a single test. The fixture empties them around each test, because many
// expectations name generated ids such as HBoxLayout_1 or an exact history size, and a leftover
// entry would shift both.
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WidgetBase::clearIdMap();
        ValueChangedWithArgumentManager::getInstance().clear();
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
    }
    void TearDown() override
    {
        // By the time this runs the test body has returned and its local windows and layouts are
        // destroyed. The selection and the main layout are therefore dropped here, so that no
        // pointer to one of them is carried into the next test.
        LayoutOrganizer::clearSelection();
        LayoutOrganizer::setMainLayout(nullptr);
        GuiOperationsHistory::instance().clear();
        WidgetBase::clearIdMap();
    }

    // Builds a layout without a parent, so the returned pointer is its only owner. The C++ type
    // picks the type string through typeOf; if the factory builds a different class for that
    // string, the cast gives null and the test gets an empty pointer. The description defaults to
    // an empty object.
    template<class T>
    std::unique_ptr<T> make(const QJsonObject &json = QJsonObject())
    {
        QWidget *w = factory.createWidget(typeOf<T>(), nullptr, json);
        return std::unique_ptr<T>(dynamic_cast<T *>(w));
    }
    // Declared without a general body on purpose of the build: make for a layout class that has no
    // specialisation below does not link, instead of running with a wrong type string.
    template<class T>
    static QString typeOf();

    // Makes a widget without a parent and hands it over as a raw pointer. The tests pass it
    // straight on to a layout or splitter and do not delete it themselves.
    QWidget *leaf(const QString &type = QStringLiteral("PushButton"), const QJsonObject &json = QJsonObject())
    {
        return factory.createWidget(type, nullptr, json);
    }
    // The cast result is used unchecked, so the argument must be a widget that also derives from
    // WidgetBase, as the ones from the factory do in these tests.
    static QString idOf(QWidget *w) { return dynamic_cast<WidgetBase *>(w)->getId(); }

    WidgetFactory factory;
};

// An explicit specialisation has to stand before the first use that would instantiate it, so this
// one and those after it come ahead of the tests. A new layout class needs its own one here,
// returning the exact string the factory knows it by.
template<>
QString LayoutTest::typeOf<HBoxLayout>()
{
    return QStringLiteral("Horizontal Layout");
}
template<>
QString LayoutTest::typeOf<VBoxLayout>()
{
    return QStringLiteral("Vertical Layout");
}
template<>
QString LayoutTest::typeOf<GridBoxLayout>()
{
    return QStringLiteral("Grid Layout");
}
template<>
QString LayoutTest::typeOf<FormBoxLayout>()
{
    return QStringLiteral("Form Layout");
}
template<>
QString LayoutTest::typeOf<FreeBoxLayout>()
{
    return QStringLiteral("Free Layout");
}
template<>
QString LayoutTest::typeOf<Splitter>()
{
    return QStringLiteral("Splitter");
}

// ---- factory

TEST_F(LayoutTest, EveryTypeStringBuildsFromAnEmptyDescriptionWithItsOwnTypeString)
{
    const QStringList types = WidgetFactory::typeStrings();
    // The count is written out, so adding or removing a widget type fails here until the number is
    // changed too. It stops the test at once, since the loop below would otherwise pass on a list
    // that had lost entries.
    ASSERT_EQ(types.size(), 32);
    for (const QString &t : types) {
        std::unique_ptr<QWidget> w(factory.createWidget(t, nullptr, QJsonObject()));
        auto *wb = dynamic_cast<WidgetBase *>(w.get());
        ASSERT_NE(wb, nullptr) << t.toStdString();
        EXPECT_EQ(wb->getJsonValue(QStringLiteral("typeStr")).toString(), t);
        EXPECT_GE(w->minimumWidth(), 16);
        EXPECT_GE(w->minimumHeight(), 16);
        // Leaves are transparent for mouse events, which makes Qt deliver a click on them to the
        // widget underneath. That is how a layout in edit mode gets the press on its child;
        // containers have to take their own events and start at 128 by 128 so that there is room
        // to drop into.
        if (WidgetFactory::isContainer(t)) {
            EXPECT_EQ(w->geometry(), QRect(0, 0, 128, 128)) << t.toStdString();
            EXPECT_FALSE(w->testAttribute(Qt::WA_TransparentForMouseEvents)) << t.toStdString();
        } else {
            EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents)) << t.toStdString();
        }
    }
}

TEST_F(LayoutTest, UnknownTypeStringsAreRefusedWithTheFactoryText)
{
    // The match is exact. Some of these differ from a real type string only by case ("label",
    // "Free layout") or by a blank ("Push Button", " Label"), and "HBoxLayout" is the prefix of
    // generated ids, not a type string.
    for (const char *t : {"Push Button", "Group Box", "HBoxLayout", "", "label", "Free layout", " Label"}) {
        try {
            factory.createWidget(QString::fromLatin1(t), nullptr, QJsonObject());
            // Records the failure without leaving the loop, so one wrongly accepted string does
            // not hide the results for the rest.
            ADD_FAILURE() << "accepted " << t;
        } catch (const std::invalid_argument &e) {
            // The whole text is compared, so the message ends after the colon and the blank; the
            // refused string is not part of it.
            EXPECT_STREQ(e.what(), "Unknown typeStr: ");
        }
    }
}

TEST_F(LayoutTest, AnUnknownChildDeepInsideEndsTheBuildWithTheException)
{
    // The bad type sits two levels down: Horizontal Layout, Vertical Layout, NoSuchWidget. The
    // exception has to pass through both child builds to the outer call, so a layout that
    // swallowed it and loaded without the child would fail this test.
    QJsonObject inner{{"typeStr", "Vertical Layout"},
                      {"children", QJsonArray{QJsonObject{{"typeStr", "NoSuchWidget"}}}}};
    QJsonObject outer{{"typeStr", "Horizontal Layout"}, {"children", QJsonArray{inner}}};
    QWidget parent;
    EXPECT_THROW(factory.createWidget(QStringLiteral("Horizontal Layout"), &parent, outer), std::invalid_argument);
}

// ---- round trip of a screen using every layout

QJsonObject everyLayoutScreen()
{
    // The tree is root, holding btn and column, with column holding one of each remaining kind.
    // Each kind places its children by other keys: row, col and spans in the grid, row and role in
    // the form, geometry in the free layout, position in the splitter. The line layouts here give
    // no positions and rely on the array order.
    const QJsonObject button{{"typeStr", "PushButton"}, {"id", "btn"}};
    const QJsonObject label{{"typeStr", "Label"}, {"id", "lbl"}};
    QJsonObject grid{{"typeStr", "Grid Layout"},
                     {"id", "grid"},
                     {"children", QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                         {"id", "g1"},
                                                         {"row", 0},
                                                         {"col", 0},
                                                         {"rowSpan", 1},
                                                         {"colSpan", 2}},
                                             QJsonObject{{"typeStr", "Label"},
                                                         {"id", "g2"},
                                                         {"row", 1},
                                                         {"col", 1},
                                                         {"rowSpan", 1},
                                                         {"colSpan", 1}}}}};
    QJsonObject form{
            {"typeStr", "Form Layout"},
            {"id", "form"},
            {"children", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "f1"}, {"row", 0}, {"role", 0}},
                                    QJsonObject{{"typeStr", "LineEdit"}, {"id", "f2"}, {"row", 0}, {"role", 1}}}}};
    QJsonObject free{
            {"typeStr", "Free Layout"},
            {"id", "free"},
            {"children", QJsonArray{QJsonObject{{"typeStr", "Label"},
                                                {"id", "fr1"},
                                                {"geometry", WidgetBase::encodeGeometry(QRect(3, 4, 50, 20))}}}}};
    // A splitter nests its panes one level deeper than the layouts do: "widgets" is an object that
    // holds the array of panes, again called "widgets", and beside it the pane sizes.
    QJsonObject splitter{
            {"typeStr", "Splitter"},
            {"id", "split"},
            {"widgets",
             QJsonObject{{"widgets", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "s1"}, {"position", 0}},
                                                QJsonObject{{"typeStr", "Label"}, {"id", "s2"}, {"position", 1}}}},
                         {"sizes", QJsonArray{60, 40}}}}};
    // A container keeps its content as a whole layout description under "layout", with "layout
    // type" beside it. In these tests 2 goes together with a Vertical Layout and 0 with a Free
    // Layout.
    QJsonObject group{{"typeStr", "GroupBox"},
                      {"id", "group"},
                      {"layout type", 2},
                      {"layout", QJsonObject{{"typeStr", "Vertical Layout"}, {"children", QJsonArray{label}}}}};
    // The tab widget and the scroll area carry no content, so the load also covers containers
    // whose description leaves their layout out.
    QJsonObject tabs{{"typeStr", "TabWidget"}, {"id", "tabs"}};
    QJsonObject scroll{{"typeStr", "ScrollArea"}, {"id", "scroll"}};
    QJsonObject column{{"typeStr", "Vertical Layout"},
                       {"id", "column"},
                       {"children", QJsonArray{grid, form, free, splitter, group, tabs, scroll}}};
    return QJsonObject{{"typeStr", "Horizontal Layout"}, {"id", "root"}, {"children", QJsonArray{button, column}}};
}

// The first place where two descriptions differ, as a key path; empty when they are equal.
QString firstDifference(const QJsonValue &a, const QJsonValue &b, const QString &path = QString())
{
    // Walks both values together and stops at the first mismatch. Comparing {"id": "a"} with
    // {"id": "b"} gives "/id: a vs b". Types are compared first because the branches below convert
    // both sides to the type of the first one.
    if (a.type() != b.type())
        return path + QStringLiteral(" (type)");
    if (a.isObject()) {
        const QJsonObject oa = a.toObject();
        const QJsonObject ob = b.toObject();
        // The keys of both objects are joined, so a key present on one side only is visited too.
        // Its value on the other side is undefined, which the type check reports: {"id": "a"}
        // against {} gives "/id (type)".
        QStringList keys = oa.keys() + ob.keys();
        keys.removeDuplicates();
        for (const QString &k : keys) {
            const QString d = firstDifference(oa.value(k), ob.value(k), path + QLatin1Char('/') + k);
            if (!d.isEmpty())
                return d;
        }
        return QString();
    }
    if (a.isArray()) {
        const QJsonArray aa = a.toArray();
        const QJsonArray ab = b.toArray();
        // Checked before the elements, so a lost or added child shows as a size difference at the
        // array's path and not as a type difference at some index.
        if (aa.size() != ab.size())
            return path + QStringLiteral(" (size)");
        for (int i = 0; i < aa.size(); ++i) {
            const QString d = firstDifference(aa.at(i), ab.at(i), path + QStringLiteral("/%1").arg(i));
            if (!d.isEmpty())
                return d;
        }
        return QString();
    }
    // Only plain values get here. An equal pair returns the empty string that the callers above
    // take as "go on" and the tests compare against.
    return a == b ? QString()
                  : path + QStringLiteral(": ") + a.toVariant().toString() + QStringLiteral(" vs ")
                            + b.toVariant().toString();
}

// Positions and sizes a layout writes depend on what it holds; the tree and the keys must match.
TEST_F(LayoutTest, AScreenWithEveryLayoutLoadsSavesAndLoadsAgainUnchanged)
{
    const QJsonObject source = everyLayoutScreen();
    QWidget host;
    std::unique_ptr<QWidget> first(factory.createWidget(QStringLiteral("Horizontal Layout"), &host, source));
    // The first saved form is the reference, not the source: saving adds keys and positions that
    // the short source leaves out. What has to hold is that loading the saved form and saving it
    // again changes nothing.
    const QJsonObject saved = dynamic_cast<WidgetBase *>(first.get())->toJson();
    // The first screen must be gone and the id register empty before the second load. Both screens
    // carry the same ids, and with the first still registered the second could not have them.
    first.reset();
    WidgetBase::clearIdMap();
    std::unique_ptr<QWidget> second(factory.createWidget(QStringLiteral("Horizontal Layout"), &host, saved));
    const QJsonObject again = dynamic_cast<WidgetBase *>(second.get())->toJson();
    EXPECT_EQ(firstDifference(again, saved), QString());
    // The ids of the file survive.
    for (const char *id :
         {"root", "btn", "column", "grid", "g1", "g2", "form", "f1", "f2", "free", "fr1", "split", "s1", "s2"})
        EXPECT_NE(WidgetBase::findById(QString::fromLatin1(id)), nullptr) << id;
}

// A container lets go of its present layout's id while it builds the stored layout, so that the
// stored layout may take that id. Inside a container that is doing the same, letting go failed:
// the inner container kept its id, and a stored id of the generated kind (a layout the operator
// never named) came back with the next number at every load.
TEST_F(LayoutTest, GeneratedLayoutIdsOfNestedContainersSurviveALoad)
{
    struct Container
    {
        const char *typeStr;
        // In each pairing the id stored for the inner layout is exactly the one that a freshly
        // made container has just given to its own free layout. This is the case in which the
        // present layout and the stored one compete for the same id.
        QString freshLayoutId; // the id of the free layout a new container of the type makes
    };
    const Container kinds[] = {{"Frame", "FreeBoxLayout_1"},
                               {"GroupBox", "FreeBoxLayout_1"},
                               {"ScrollArea", "FreeBoxLayout_1"},
                               {"AutoFrame", "FreeBoxLayout_1"}};
    // Each of the four kinds is put into each of the four, itself included, which makes sixteen
    // loads. The trace names the pair, since the expectations below read the same for all of them.
    for (const Container &outer : kinds) {
        for (const Container &inner : kinds) {
            SCOPED_TRACE(std::string(outer.typeStr) + " holding " + inner.typeStr);
            // Needed for each pair and not just once per test, because the ids are expected with
            // the number 1 and a leftover from the pair before would push them on to 2.
            WidgetBase::clearIdMap();
            // The outer container holds a vertical layout of its own, the inner one the free layout
            // it would make for itself, saved under that generated id.
            const QJsonObject innerJson{
                    {"typeStr", inner.typeStr},
                    {"id", "inner"},
                    {"layout type", 0},
                    {"layout", QJsonObject{{"typeStr", "Free Layout"}, {"id", inner.freshLayoutId}}}};
            const QJsonObject outerJson{{"typeStr", outer.typeStr},
                                        {"id", "outer"},
                                        {"layout type", 2},
                                        {"layout", QJsonObject{{"typeStr", "Vertical Layout"},
                                                               {"id", "VBoxLayout_1"},
                                                               {"children", QJsonArray{innerJson}}}}};
            const QJsonObject root{{"typeStr", "Vertical Layout"}, {"id", "root"}, {"children", QJsonArray{outerJson}}};
            QWidget host;
            std::unique_ptr<QWidget> first(factory.createWidget(QStringLiteral("Vertical Layout"), &host, root));
            EXPECT_NE(WidgetBase::findById(inner.freshLayoutId), nullptr);
            EXPECT_NE(WidgetBase::findById(QStringLiteral("VBoxLayout_1")), nullptr);
            const QJsonObject saved = dynamic_cast<WidgetBase *>(first.get())->toJson();
            // The steps down are root, its first child (the outer container), that one's layout,
            // and that layout's first child (the inner container). The saved text is checked as
            // well as the register, because a changed id would be written into the file and come
            // back from there.
            const QJsonObject savedInner
                    = saved.value("children")[0].toObject().value("layout").toObject().value("children")[0].toObject();
            EXPECT_EQ(savedInner.value("layout").toObject().value("id").toString(), inner.freshLayoutId);

            first.reset();
            WidgetBase::clearIdMap();
            std::unique_ptr<QWidget> second(factory.createWidget(QStringLiteral("Vertical Layout"), &host, saved));
            EXPECT_EQ(firstDifference(dynamic_cast<WidgetBase *>(second.get())->toJson(), saved), QString());
        }
    }
}

// ---- line layouts

TEST_F(LayoutTest, LineLayoutChildrenComeInPositionOrderAndAreWrittenWithTheirIndex)
{
    // The positions arrive as 5, 0, 2 and then one child without any. The expected order p0, none,
    // p2, p5 shows two rules: a missing position counts as 0, and children with equal positions
    // keep the order of the array, so "none" comes after p0.
    QJsonArray children;
    for (int p : {5, 0, 2})
        children.append(QJsonObject{{"typeStr", "Label"}, {"id", QStringLiteral("p%1").arg(p)}, {"position", p}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "none"}});
    auto v = make<VBoxLayout>(QJsonObject{{"typeStr", "Vertical Layout"}, {"children", children}});
    QStringList order;
    for (int i = 0; i < v->qtLayout()->count(); ++i)
        order << idOf(v->qtLayout()->itemAt(i)->widget());
    EXPECT_EQ(order, (QStringList{"p0", "none", "p2", "p5"}));
    // Saving writes the index in the layout, not the number that was read, so gaps close: p5 is
    // written with position 3.
    const QJsonArray written = v->toJson().value(QStringLiteral("children")).toArray();
    for (int i = 0; i < written.size(); ++i)
        EXPECT_EQ(written.at(i).toObject().value(QStringLiteral("position")).toInt(), i);
    EXPECT_FALSE(v->getJsonValue(QStringLiteral("children")).isArray()) << "children never live in the store";
}

TEST_F(LayoutTest, LineStretchTextRepeatsShortListsAndRefusesANonNumber)
{
    struct Case
    {
        const char *text;
        bool accepted;
        QVector<int> factors;
    };
    // A short list starts over, so "4, 5" on three children gives 4, 5, 4, and a long one is cut,
    // so the fourth number of "1, 2, 3, 4" has no effect. Refusal is all or nothing: "1, x, 3"
    // leaves the first factor at 0 although its own number is fine, and an empty item counts as no
    // number.
    const Case cases[] = {
            {"1, 2, 3", true, {1, 2, 3}},    {"4, 5", true, {4, 5, 4}},     {"7", true, {7, 7, 7}},
            {" 3 ,4,  5 ", true, {3, 4, 5}}, {"1, x, 3", false, {0, 0, 0}}, {"1,,3", false, {0, 0, 0}},
            {"1, 2, 3, 4", true, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        // A new layout for each case, so that the zeros expected after a refusal are the untouched
        // defaults and not factors left by the case before.
        auto h = make<HBoxLayout>();
        h->appendWidgets({leaf(), leaf(), leaf()});
        EXPECT_EQ(h->setStretch(QString::fromLatin1(c.text), true), c.accepted) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h->qtLayout()->stretch(i), c.factors.at(i)) << c.text;
        // A refused text leaves the store as it was (the text written before the children came).
        EXPECT_EQ(h->getJsonValue(QStringLiteral("stretch")).toString(),
                  c.accepted ? QString::fromLatin1(c.text) : QString())
                << c.text;
    }
}

TEST_F(LayoutTest, LayoutIdsTakeTheLowestFreeNumberOfTheirPrefix)
{
    auto a = make<HBoxLayout>();
    auto b = make<HBoxLayout>();
    EXPECT_EQ(a->getId(), QStringLiteral("HBoxLayout_1"));
    EXPECT_EQ(b->getId(), QStringLiteral("HBoxLayout_2"));
    // Destroying a layout gives its number back. With 1 free and 2 still held by b, the next one
    // takes 1 and does not go on to 3.
    a.reset();
    auto c = make<HBoxLayout>();
    EXPECT_EQ(c->getId(), QStringLiteral("HBoxLayout_1"));
    // The temporary layout lives until the end of the statement, long enough to be asked for its
    // id. Each prefix counts for itself, so these start at 1 although HBoxLayout_1 and
    // HBoxLayout_2 are in use.
    EXPECT_EQ(make<GridBoxLayout>()->getId(), QStringLiteral("GridBoxLayout_1"));
    EXPECT_EQ(make<FormBoxLayout>()->getId(), QStringLiteral("FormBoxLayout_1"));
    EXPECT_EQ(make<FreeBoxLayout>()->getId(), QStringLiteral("FreeBoxLayout_1"));
    EXPECT_EQ(make<Splitter>()->getId(), QStringLiteral("Splitter_1"));
}

TEST_F(LayoutTest, HorizontalDropIndexFollowsTheSeparatorZones)
{
    auto h = make<HBoxLayout>();
    h->resize(300, 60);
    // Empty: index 0 over the inner area.
    h->updateDropIndicator(QPoint(150, 30));
    EXPECT_EQ(h->getInsertionColumn(), 0);
    EXPECT_EQ(h->getDropMark(), h->getInnerRect());

    QWidget *a = leaf();
    QWidget *b = leaf();
    h->appendWidgets({a, b});
    // The geometries are set by hand because the layout is not shown here, which makes the zones
    // exact. A covers x from 10 to 109 and B from 150 to 249, so a tenth of either is 10 pixels.
    a->setGeometry(10, 10, 100, 40);
    b->setGeometry(150, 10, 100, 40);
    struct Case
    {
        int x;
        int index;
    };
    // Zones reach a tenth of a gap beyond their separator: over A past its first tenth, and over
    // the gap, the drop goes between A and B.
    for (const Case &c : {Case{5, 0}, Case{12, 0}, Case{60, 1}, Case{130, 1}, Case{200, 2}, Case{290, 2}}) {
        h->updateDropIndicator(QPoint(c.x, 30));
        EXPECT_EQ(h->getInsertionColumn(), c.index) << c.x;
    }
}

// ---- drag and drop in edit mode, one undo step

QMimeData *movePayload()
{
    // A payload that starts with false says that the drag did not come from the palette. It names
    // no widgets: what is moved is whatever the organizer has selected when the drop arrives, so a
    // test must set the selection first.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << false;
    auto *mime = new QMimeData;
    mime->setData(LayoutOrganizer::mimeType(), data);
    return mime;
}

QMimeData *palettePayload(const QString &typeStr, QPoint hotSpot)
{
    // The order in the stream is fixed: the palette flag, the type string, then the hot spot. The
    // layout reads them back in the same order, so a change here needs the same change on the
    // reading side.
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << true << typeStr << hotSpot;
    auto *mime = new QMimeData;
    mime->setData(LayoutOrganizer::mimeType(), data);
    return mime;
}

void dragAndDrop(QWidget *target, QMimeData *mime, QPoint pos)
{
    // Sends the three events in the order Qt delivers them in a real drag, with the position in
    // the target's own coordinates. sendEvent calls the handlers directly, so the drop is fully
    // handled when this function returns, and no drag loop is run.
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The events only point to the payload and do not own it. It is deleted after the last one, so
    // each drop in a test needs a payload of its own.
    delete mime;
}

QStringList lineOrder(LineBoxLayout *l)
{
    // Reads the order from the Qt layout itself and not from a saved description. Each item must
    // hold a WidgetBase widget, as the cast is not checked.
    QStringList out;
    for (int i = 0; i < l->qtLayout()->count(); ++i)
        out << dynamic_cast<WidgetBase *>(l->qtLayout()->itemAt(i)->widget())->getId();
    return out;
}

TEST_F(LayoutTest, DroppingTheSelectedChildBelowTheLastMovesItAndOneUndoRestoresIt)
{
    QWidget window;
    window.resize(200, 300);
    auto *v = dynamic_cast<VBoxLayout *>(
            factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject()));
    // The qualified name calls QWidget's own function, whatever functions of the same name the
    // layout class declares itself. The window has no layout of its own, so the size has to be
    // given by hand.
    v->QWidget::setGeometry(0, 0, 200, 300);
    for (const char *id : {"a", "b", "c"})
        v->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", id}})});
    LayoutOrganizer::setMainLayout(v);
    window.show();
    // Drop places are worked out from the children's geometries, so the test waits until the
    // window is really on screen before it drops anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    v->setEditMode(true);
    QWidget *b = WidgetBase::findById(QStringLiteral("b"))->qwidget();
    LayoutOrganizer::selectOnly(v, b);

    // The layout is 300 high, so y 295 lies past the last child and b goes to the end. Taking b
    // out and putting it in again must be recorded as one step, which the history size of 1
    // checks.
    dragAndDrop(v, movePayload(), QPoint(100, 295));
    EXPECT_EQ(lineOrder(v), (QStringList{"a", "c", "b"}));
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);

    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(lineOrder(v), (QStringList{"a", "b", "c"}));
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(lineOrder(v), (QStringList{"a", "c", "b"}));
}

// A drag pressed with the copy key copies where it drops; the copy mode ends with that drop, so
// a drop after it that no copy press began moves.
TEST_F(LayoutTest, ACopyDragsModeEndsWithItsDrop)
{
    QWidget window;
    window.resize(200, 300);
    auto *v = dynamic_cast<VBoxLayout *>(
            factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject()));
    v->QWidget::setGeometry(0, 0, 200, 300);
    for (const char *id : {"a", "b", "c"})
        v->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", id}})});
    LayoutOrganizer::setMainLayout(v);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    v->setEditMode(true);
    QWidget *b = WidgetBase::findById(QStringLiteral("b"))->qwidget();
    LayoutOrganizer::selectOnly(v, b);
    // The static flag stands in for the held key. It is set only around the press, so the copy
    // that follows shows that the mode is decided by the press and not by the key's state at the
    // time of the drop.
    BoxLayout::setCopyDragKeyHeld(true);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, b->geometry().center());
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, b->geometry().center());
    BoxLayout::setCopyDragKeyHeld(false);
    dragAndDrop(v, movePayload(), QPoint(100, 295));
    const QStringList copied = lineOrder(v);
    // Three children and the copy make four. The count is asserted because the second half of the
    // test builds on it.
    ASSERT_EQ(copied.size(), 4) << qPrintable(copied.join(' '));

    // The original b is selected again, so the second drop carries it and not whatever the first
    // drop left selected. Had the copy mode survived there would be five children; a move keeps
    // four and puts b last.
    LayoutOrganizer::selectOnly(v, b);
    dragAndDrop(v, movePayload(), QPoint(100, 295));
    const QStringList moved = lineOrder(v);
    EXPECT_EQ(moved.size(), 4) << qPrintable(moved.join(' '));
    EXPECT_EQ(moved.last(), QStringLiteral("b")) << qPrintable(moved.join(' '));
}

TEST_F(LayoutTest, APaletteDropCreatesTheWidgetSelectsItAndRecordsOneAdd)
{
    QWidget window;
    auto *h = dynamic_cast<HBoxLayout *>(
            factory.createWidget(QStringLiteral("Horizontal Layout"), &window, QJsonObject()));
    h->QWidget::setGeometry(0, 0, 300, 80);
    // Edit mode is not switched on in this test, and the drop is still accepted: a layout made by
    // the factory starts out in edit mode. The next test has to switch it off explicitly for that
    // reason.
    LayoutOrganizer::setMainLayout(h);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dragAndDrop(h, palettePayload(QStringLiteral("Dial"), QPoint(3, 3)), QPoint(50, 40));
    ASSERT_EQ(h->qtLayout()->count(), 1);
    QWidget *dial = h->qtLayout()->itemAt(0)->widget();
    EXPECT_EQ(dynamic_cast<WidgetBase *>(dial)->getJsonValue(QStringLiteral("typeStr")).toString(),
              QStringLiteral("Dial"));
    EXPECT_EQ(LayoutOrganizer::selectedWidgets(h), QList<QWidget *>{dial});
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    // Undo takes the dial out again, so the pointer read above is not used from here on. Only the
    // number of children is compared, because redo is free to build a new widget.
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(h->qtLayout()->count(), 0);
    GuiOperationsHistory::instance().redo();
    EXPECT_EQ(h->qtLayout()->count(), 1);

    // A type the factory refuses is ignored, not thrown out of the event handler.
    dragAndDrop(h, palettePayload(QStringLiteral("NoSuchWidget"), QPoint()), QPoint(50, 40));
    EXPECT_EQ(h->qtLayout()->count(), 1);
}

TEST_F(LayoutTest, OutsideEditModeAPaletteDropChangesNothing)
{
    QWidget window;
    auto *h = dynamic_cast<HBoxLayout *>(
            factory.createWidget(QStringLiteral("Horizontal Layout"), &window, QJsonObject()));
    h->QWidget::setGeometry(0, 0, 200, 50);
    h->setEditMode(false);
    // The events go straight to the layout, so this works without showing the window. The same
    // drop is repeated after edit mode is back on, which shows that it was the mode and not the
    // payload that made the first one have no effect.
    dragAndDrop(h, palettePayload(QStringLiteral("Label"), QPoint()), QPoint(20, 20));
    EXPECT_EQ(h->qtLayout()->count(), 0);
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 0);
    h->setEditMode(true);
    dragAndDrop(h, palettePayload(QStringLiteral("Label"), QPoint()), QPoint(20, 20));
    EXPECT_EQ(h->qtLayout()->count(), 1);
}

// ---- organizer: selection, clipboard

TEST_F(LayoutTest, CopyPasteGivesFreshIdsAndCutPasteGivesTheOldOnesBack)
{
    auto main = make<VBoxLayout>();
    LayoutOrganizer::setMainLayout(main.get());
    QWidget *a = leaf(QStringLiteral("Label"), QJsonObject{{"id", "a"}});
    main->appendWidgets({a});

    LayoutOrganizer::selectOnly(main.get(), a);
    main->copy();
    // With nothing selected, the pasted label goes into the main layout, where the counts below
    // look for it.
    LayoutOrganizer::clearSelection();
    main->paste();
    main->paste();
    ASSERT_EQ(main->qtLayout()->count(), 3);
    QStringList ids = lineOrder(main.get());
    EXPECT_EQ(ids.first(), QStringLiteral("a"));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3) << "every paste gets fresh ids";
    // Two entries for one copy and two pastes: each paste is a step of its own, and copying
    // changes nothing that could be undone.
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 2);

    LayoutOrganizer::selectOnly(main.get(), WidgetBase::findById(QStringLiteral("a"))->qwidget());
    main->cut();
    // The cut has to release the id at once. Only then can the paste that follows register the
    // widget under "a" again and not under a new number.
    EXPECT_EQ(WidgetBase::findById(QStringLiteral("a")), nullptr);
    LayoutOrganizer::clearSelection();
    main->paste();
    EXPECT_NE(WidgetBase::findById(QStringLiteral("a")), nullptr) << "a cut widget comes back under its id";
}

TEST_F(LayoutTest, UndoOfACutFromTwoLayoutsRestoresEveryWidgetInOneStep)
{
    auto main = make<VBoxLayout>();
    LayoutOrganizer::setMainLayout(main.get());
    auto *inner = dynamic_cast<HBoxLayout *>(
            factory.createWidget(QStringLiteral("Horizontal Layout"), nullptr, QJsonObject{{"id", "inner"}}));
    main->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", "m1"}}),
                         leaf(QStringLiteral("Label"), QJsonObject{{"id", "m2"}}), inner});
    inner->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", "i1"}})});
    // The selection spans two layouts, of which one is a child of the other. The cut is called on
    // main but takes the selected widget out of inner too, and the three removals are kept as one
    // history entry.
    for (const char *id : {"m1", "m2"})
        LayoutOrganizer::addToSelection(main.get(), WidgetBase::findById(QString::fromLatin1(id))->qwidget());
    LayoutOrganizer::addToSelection(inner, WidgetBase::findById(QStringLiteral("i1"))->qwidget());
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 3);
    main->cut();
    EXPECT_EQ(lineOrder(main.get()), QStringList{"inner"});
    EXPECT_EQ(inner->qtLayout()->count(), 0);
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    // One undo must put m1 and m2 back in front of inner, in their old order, and i1 back into
    // inner. The inner layout itself was not selected and stays in place, so its pointer is good
    // throughout the test.
    GuiOperationsHistory::instance().undo();
    EXPECT_EQ(lineOrder(main.get()), (QStringList{"m1", "m2", "inner"}));
    EXPECT_EQ(lineOrder(inner), QStringList{"i1"});
}

TEST_F(LayoutTest, SelectingTheMainLayoutReplacesTheSelectionAndEditModeEmptiesIt)
{
    auto main = make<VBoxLayout>();
    LayoutOrganizer::setMainLayout(main.get());
    QWidget *a = leaf();
    QWidget *b = leaf();
    main->appendWidgets({a, b});
    LayoutOrganizer::addToSelection(main.get(), a);
    LayoutOrganizer::addToSelection(main.get(), b);
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 2);
    EXPECT_EQ(LayoutOrganizer::selectedWidgets(main.get()).first(), b) << "the latest first";
    // The main layout and its children are not selected side by side: selecting main drops a and
    // b, and selecting a afterwards drops main.
    LayoutOrganizer::selectWidget(main.get());
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 1);
    LayoutOrganizer::selectWidget(a);
    EXPECT_EQ(LayoutOrganizer::selectedWidgets(main.get()), QList<QWidget *>{a});
    // Leaving edit mode empties the selection and lets the children take mouse events again, so
    // that they work as real widgets. Entering it makes them transparent once more, which hands
    // their clicks to the layout.
    main->setEditMode(false);
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 0);
    EXPECT_FALSE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    main->setEditMode(true);
    EXPECT_TRUE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// ---- grid

TEST_F(LayoutTest, GridChildrenKeepTheirCellsAndSpansThroughASaveAndALoad)
{
    QJsonArray children;
    children.append(
            QJsonObject{{"typeStr", "Label"}, {"id", "x"}, {"row", 0}, {"col", 0}, {"rowSpan", 2}, {"colSpan", 1}});
    children.append(
            QJsonObject{{"typeStr", "Label"}, {"id", "y"}, {"row", 1}, {"col", 1}, {"rowSpan", 1}, {"colSpan", 2}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "z"}});
    auto g = make<GridBoxLayout>(QJsonObject{{"children", children}});
    // A grid position path is column, row, column span, row span, so the column comes first,
    // unlike the description and QGridLayout. The widget x, with row 0, col 0, rowSpan 2 and
    // colSpan 1, therefore reads 0, 0, 1, 2, and y reads 1, 1, 2, 1.
    EXPECT_EQ(g->getWidgetPosition(WidgetBase::findById("x")->qwidget()), (QVector<int>{0, 0, 1, 2}));
    EXPECT_EQ(g->getWidgetPosition(WidgetBase::findById("y")->qwidget()), (QVector<int>{1, 1, 2, 1}));
    const QJsonObject saved = g->toJson();
    // The first grid is destroyed before the saved form is loaded, so that its ids are free. The
    // child z has no cell in the source; the comparison demands only that the cell it was given is
    // saved and found again.
    g.reset();
    auto again = make<GridBoxLayout>(saved);
    EXPECT_EQ(again->toJson(), saved);
}

TEST_F(LayoutTest, GridChildrenOutsideTheBoundAreSkipped)
{
    QJsonArray children;
    children.append(
            QJsonObject{{"typeStr", "Label"}, {"id", "ok"}, {"row", 0}, {"col", 0}, {"rowSpan", 1}, {"colSpan", 1}});
    children.append(QJsonObject{
            {"typeStr", "Label"}, {"id", "far"}, {"row", 5000}, {"col", 0}, {"rowSpan", 1}, {"colSpan", 1}});
    children.append(
            QJsonObject{{"typeStr", "Label"}, {"id", "neg"}, {"row", 0}, {"col", -3}, {"rowSpan", 1}, {"colSpan", 1}});
    children.append(QJsonObject{
            {"typeStr", "Label"}, {"id", "wide"}, {"row", 0}, {"col", 1}, {"rowSpan", 1}, {"colSpan", 1e9}});
    auto g = make<GridBoxLayout>(QJsonObject{{"children", children}});
    // A child with a position or span out of bounds is left out as a whole and not moved to the
    // nearest cell. The row count shows that the refused row 5000 did not stretch the grid either.
    EXPECT_EQ(g->qtLayout()->count(), 1);
    EXPECT_EQ(g->rowCount(), 1);
}

TEST_F(LayoutTest, GridStretchTextRepeatsAndRefuses)
{
    auto g = make<GridBoxLayout>();
    // The path starts with the column, so this puts three widgets side by side in row 0 and makes
    // three columns.
    for (int c = 0; c < 3; ++c)
        g->insertWidgetAtPosition({c, 0, 1, 1}, leaf());
    ASSERT_EQ(g->columnCount(), 3);
    struct Case
    {
        const char *text;
        bool ok;
        QVector<int> factors;
    };
    // One grid serves all the cases, so their order matters: "1,,2" is refused and must leave 3,
    // 4, 5 from the case before it. As with the line layouts, short lists repeat and surplus
    // numbers are ignored.
    for (const Case &c :
         {Case{"5", true, {5, 5, 5}}, Case{"1, 2", true, {1, 2, 1}}, Case{" 3 , 4 , 5 ", true, {3, 4, 5}},
          Case{"1,,2", false, {3, 4, 5}}, Case{"1, 2, 3, 4", true, {1, 2, 3}}}) {
        EXPECT_EQ(g->setColumnStretchText(QString::fromLatin1(c.text), true), c.ok) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g->qtLayout()->columnStretch(i), c.factors.at(i)) << c.text;
    }
    // The text is stored in full, though the fourth number has no column to act on.
    EXPECT_EQ(g->getJsonValue(QStringLiteral("column stretch")).toString(), QStringLiteral("1, 2, 3, 4"));
    g->setColumnStretchText(QStringLiteral("1, 0, 2"), false);
    EXPECT_EQ(g->columnStretchText(), QStringLiteral("1, 0, 2"));
}

TEST_F(LayoutTest, GridRowShiftLeavesASpanningWidgetAsOneCellBelowAndDeletionCompacts)
{
    auto g = make<GridBoxLayout>();
    QWidget *top = leaf();
    QWidget *tall = leaf();
    g->insertWidgetAtPosition({0, 0, 1, 1}, top);
    g->insertWidgetAtPosition({0, 2, 1, 2}, tall); // rows 2 and 3 (row 1 stays empty until compaction)
    EXPECT_EQ(g->getWidgetPosition(tall), (QVector<int>{0, 2, 1, 2}));
    // Insert a new row at 2 (neither place-in-cell nor a column shift).
    g->updateDropIndicator(QPoint(-100, -100)); // resets the flags through a drop location
    QWidget *fresh = leaf();
    g->insertWidgetAtPosition({0, 2, 1, 1}, fresh); // taken cell: shifts as the last location said
    EXPECT_EQ(g->getWidgetPosition(fresh), (QVector<int>{0, 2, 1, 1}));
    const QVector<int> moved = g->getWidgetPosition(tall);
    // Only the spans are compared here. The widget covered rows 2 and 3 before the shift and takes
    // up one cell after it.
    EXPECT_EQ(moved.at(2), 1);
    EXPECT_EQ(moved.at(3), 1) << "a shifted widget keeps no span";

    // Deleting the only widget of a row removes the row: the ones below move up.
    const QVector<int> before = g->getWidgetPosition(tall);
    g->deleteWidget(fresh);
    EXPECT_LT(g->getWidgetPosition(tall).at(1), before.at(1));
    // An empty cell deletes nothing.
    const int count = g->qtLayout()->count();
    // Column 5, row 5 lies outside what the grid holds. A path that leads to no widget is ignored
    // and leaves the count as it was.
    g->deleteWidgetAtPosition({5, 5});
    EXPECT_EQ(g->qtLayout()->count(), count);
}

TEST_F(LayoutTest, GridDropLocationTable)
{
    QWidget window;
    auto *g = dynamic_cast<GridBoxLayout *>(
            factory.createWidget(QStringLiteral("Grid Layout"), &window, QJsonObject()));
    g->QWidget::setGeometry(0, 0, 400, 300);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Empty grid: the whole inner area.
    g->updateDropIndicator(QPoint(200, 150));
    EXPECT_EQ(g->getDropMark(), g->getInnerRect());

    // Two widgets on the diagonal of a 2 x 2 grid leave two free cells.
    QWidget *a = leaf(QStringLiteral("Label"));
    QWidget *b = leaf(QStringLiteral("Label"));
    g->insertWidgetAtPosition({0, 0, 1, 1}, a);
    g->insertWidgetAtPosition({1, 1, 1, 1}, b);
    // Forces the layout to place its children now. Without it the geometries read next could still
    // be those from before the insertion.
    g->qtLayout()->activate();
    const QRect ga = a->geometry();
    const QRect gb = b->geometry();

    // Over the free cell (row 0, column 1): place in the cell.
    g->updateDropIndicator(QPoint(gb.center().x(), ga.center().y()));
    EXPECT_TRUE(g->getPlaceInCell());
    EXPECT_EQ(g->getInsertionRow(), 0);
    EXPECT_EQ(g->getInsertionColumn(), 1);

    // Over a visible widget: a new row at its bottom edge.
    g->updateDropIndicator(ga.center());
    EXPECT_FALSE(g->getPlaceInCell());
    EXPECT_FALSE(g->getInsertColumn());
    EXPECT_FALSE(g->getInsertRowAndColumn());

    // At the top-left corner: a crossing, with the left-pointing arrow.
    g->updateDropIndicator(QPoint(1, 1));
    EXPECT_TRUE(g->getInsertRowAndColumn());
    EXPECT_FALSE(g->getDropArrow().isEmpty());
}

TEST_F(LayoutTest, GridSeparatorPiecesMaskSpanningWidgets)
{
    QWidget window;
    auto *g = dynamic_cast<GridBoxLayout *>(
            factory.createWidget(QStringLiteral("Grid Layout"), &window, QJsonObject()));
    g->QWidget::setGeometry(0, 0, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // With the column first in the path, this widget starts at column 0, row 0 and spans two
    // columns. In row 0 it covers the separator between the columns, while in row 1 that separator
    // runs between two single widgets.
    g->insertWidgetAtPosition({0, 0, 2, 1}, leaf()); // row 0, columns 0 and 1
    g->insertWidgetAtPosition({0, 1, 1, 1}, leaf());
    g->insertWidgetAtPosition({1, 1, 1, 1}, leaf());
    g->qtLayout()->activate();
    // The call works out the separators and the pieces to mask; the point itself lies outside the
    // grid and does not matter.
    g->updateDropIndicator(QPoint(-50, -50));
    ASSERT_EQ(g->getCellMarks().size(), 1);
    // The single masked piece is the part of column separator 1 that runs through row 0, from the
    // top of row separator 0 to the bottom of row separator 1. Separator 0 is the outer edge, so
    // number 1 is the one between the two columns.
    const QRect piece = g->getCellMarks().first();
    EXPECT_EQ(piece.left(), g->getColumnSeparators().at(1).left());
    EXPECT_EQ(piece.top(), g->getRowSeparators().at(0).top());
    EXPECT_EQ(piece.bottom(), g->getRowSeparators().at(1).bottom());
}

TEST_F(LayoutTest, SeveralWidgetsIntoAnEmptyGridGoOneBelowTheOther)
{
    auto g = make<GridBoxLayout>();
    QWidget *a = leaf();
    QWidget *b = leaf();
    QWidget *c = leaf();
    const QVector<QWidget *> placed = g->insertWidgets({a, b, c});
    EXPECT_EQ(placed.size(), 3);
    // The three share column 0 and take rows 0, 1 and 2 in the order given. An empty form places
    // the same list the other way round.
    EXPECT_EQ(g->getWidgetPosition(a), (QVector<int>{0, 0, 1, 1}));
    EXPECT_EQ(g->getWidgetPosition(c), (QVector<int>{0, 2, 1, 1}));
}

// ---- form

TEST_F(LayoutTest, FormRowsAndRolesSurviveAnyOrderAndEmptyRowsVanish)
{
    // The field of row 3 comes before its label, and rows 1 and 2 end up without a widget. Role 2
    // and row 100000 are refused. After the empty rows are removed, the old row 3 is row 1.
    QJsonArray children;
    children.append(QJsonObject{{"typeStr", "LineEdit"}, {"id", "f3"}, {"row", 3}, {"role", 1}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "l0"}, {"row", 0}, {"role", 0}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "l3"}, {"row", 3}, {"role", 0}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "span"}, {"row", 1}, {"role", 2}});
    children.append(QJsonObject{{"typeStr", "Label"}, {"id", "far"}, {"row", 100000}, {"role", 0}});
    auto f = make<FormBoxLayout>(QJsonObject{{"children", children}, {"horizontal spacing", 7}});
    EXPECT_EQ(f->rowCount(), 2) << "the empty rows and the refused children are gone";
    // A form position path is role and then row. So l3, a label in the second remaining row, reads
    // 0, 1, and f3, the field beside it, reads 1, 1.
    EXPECT_EQ(f->getWidgetPosition(WidgetBase::findById("l0")->qwidget()), (QVector<int>{0, 0}));
    EXPECT_EQ(f->getWidgetPosition(WidgetBase::findById("l3")->qwidget()), (QVector<int>{0, 1}));
    EXPECT_EQ(f->getWidgetPosition(WidgetBase::findById("f3")->qwidget()), (QVector<int>{1, 1}));
    EXPECT_EQ(WidgetBase::findById("span"), nullptr);
    EXPECT_EQ(f->horizontalSpacing(), 7);
    EXPECT_EQ(f->getJsonValue(QStringLiteral("type string")).toString(), QStringLiteral("Form Layout"));

    // The label was alone in its row, so the row goes with it and one row remains.
    f->deleteWidget(WidgetBase::findById("l0")->qwidget());
    EXPECT_EQ(f->rowCount(), 1);
    EXPECT_EQ(f->horizontalSpacing(), 7) << "compaction keeps the spacing";
}

TEST_F(LayoutTest, FormInsertionIntoAnEmptyFormReversesAndAppendAddsLastRows)
{
    auto f = make<FormBoxLayout>();
    QWidget *a = leaf();
    QWidget *b = leaf();
    QWidget *c = leaf();
    f->insertWidgets({a, b, c});
    // The result is the same as when each widget in turn goes in at row 0 and pushes the earlier
    // ones down: c ends on top and a in row 2. Appending keeps its order and continues with row 3.
    EXPECT_EQ(f->getWidgetPosition(c), (QVector<int>{0, 0}));
    EXPECT_EQ(f->getWidgetPosition(a), (QVector<int>{0, 2}));
    QWidget *d = leaf();
    f->appendWidgets({d});
    EXPECT_EQ(f->getWidgetPosition(d), (QVector<int>{0, 3}));
}

// Moves into and out of form rows, through the layouts' drop handling as the editor's drags
// make them: each one done, undone and redone. A form [A|B] [C|-] beside a vertical layout
// holding X and Y; a row is "label|field", "-" an empty cell.
struct FormMove
{
    const char *name;
    const char *moved;
    const char *onto;  // "form" or "column"
    const char *where; // in the form: "between R" (a new row before row R, "end" after the last), "cell R"
    QStringList formAfter;
    QStringList columnAfter;
};

class FormMoves : public LayoutTest, public ::testing::WithParamInterface<FormMove>
{ };

QStringList formRows(FormBoxLayout *f)
{
    QStringList out;
    const auto cell = [f](int r, int role) {
        // An empty cell gives a null pointer, the cast of null is null again, and the cell is
        // shown as "-". A row with only a label A reads "A|-".
        auto *wb = dynamic_cast<WidgetBase *>(f->cellWidget(r, role));
        return wb ? wb->getId() : QStringLiteral("-");
    };
    for (int r = 0; r < f->rowCount(); ++r)
        out << cell(r, 0) + QLatin1Char('|') + cell(r, 1);
    return out;
}

TEST_P(FormMoves, DoneUndoneAndRedoneRowByRow)
{
    const FormMove &m = GetParam();
    QWidget window;
    window.resize(620, 320);
    auto *form = dynamic_cast<FormBoxLayout *>(
            factory.createWidget(QStringLiteral("Form Layout"), &window, QJsonObject()));
    auto *column = dynamic_cast<VBoxLayout *>(
            factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject()));
    form->QWidget::setGeometry(0, 0, 400, 300);
    column->QWidget::setGeometry(410, 0, 200, 300);
    QJsonArray children;
    // Each entry is the id, the row and the role, so A and B share row 0 and C stands alone in the
    // label cell of row 1. Together with the free field cell beside C, that gives the cases below
    // a shared row, a row of one and a cell to fill.
    for (const auto &c : {std::make_tuple("A", 0, 0), std::make_tuple("B", 0, 1), std::make_tuple("C", 1, 0)})
        children.append(QJsonObject{{"typeStr", "Label"},
                                    {"id", std::get<0>(c)},
                                    {"text", std::get<0>(c)},
                                    {"row", std::get<1>(c)},
                                    {"role", std::get<2>(c)}});
    form->fromJson(QJsonObject{{"children", children}});
    for (const char *id : {"X", "Y"})
        column->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", id}, {"text", id}})});
    LayoutOrganizer::setMainLayout(form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form->setEditMode(true);
    column->setEditMode(true);
    // Insertions and removals post layout requests that are handled later. This delivers them,
    // recomputes both layouts and lets the rest of the events run, so that the row edges and
    // orders read afterwards are final.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        form->qtLayout()->activate();
        column->qtLayout()->activate();
        QCoreApplication::processEvents();
    };
    settle();
    const QStringList formBefore = formRows(form);
    const QStringList columnBefore = lineOrder(column);
    ASSERT_EQ(formBefore, (QStringList{"A|B", "C|-"}));
    ASSERT_EQ(columnBefore, (QStringList{"X", "Y"}));

    // Where the pointer goes: a row separator (its middle between the rows, or the edge after the
    // last row) or the middle of a row's free field cell; the column's lower end.
    QPoint at(300, 295);
    QWidget *target = column;
    if (QLatin1String(m.onto) == QLatin1String("form")) {
        target = form;
        const QStringList where = QString::fromLatin1(m.where).split(QLatin1Char(' '));
        // The test for "end" must come first, because "between end" also starts with "between" and
        // its second word is not a number.
        if (where.at(1) == QLatin1String("end")) {
            const int last = form->rowCount() - 1;
            at = QPoint(3, form->rowBottom(last, 0));
        } else if (where.at(0) == QLatin1String("between")) {
            const int r = where.at(1).toInt();
            // The middle between the lower edge of the row above and the upper edge of row R lies
            // on the separator, so the drop opens a new row. An x of 3 keeps the pointer near the
            // left edge, away from the field cells.
            at = QPoint(3, (form->rowBottom(r - 1, 0) + form->rowTop(r, 0)) / 2);
        } else {
            const int r = where.at(1).toInt();
            // In a form 400 wide, x 300 lies in the field column. At half the height of the row
            // the pointer is away from both separators, so the widget goes into the free cell.
            at = QPoint(300, (form->rowTop(r, 0) + form->rowBottom(r, 0)) / 2);
        }
    } else {
        at = QPoint(100, 295);
    }
    QWidget *moved = WidgetBase::findById(QString::fromLatin1(m.moved))->qwidget();
    // The moved widget may start in the form or in the column, so its layout is looked up and not
    // assumed.
    LayoutOrganizer *source = LayoutOrganizer::holdingLayout(moved);
    ASSERT_TRUE(source);
    LayoutOrganizer::selectOnly(source, moved);
    dragAndDrop(target, movePayload(), at);
    // A move from one layout into another is also one entry, although it changes both.
    ASSERT_EQ(GuiOperationsHistory::instance().size(), 1);
    settle();
    EXPECT_EQ(formRows(form), m.formAfter) << "done";
    EXPECT_EQ(lineOrder(column), m.columnAfter) << "done";

    // Two rounds, because the second undo works on what the first redo has rebuilt. Widgets are
    // compared by id for the same reason: the pointers from before the drop are not used any more.
    for (int round = 0; round < 2; ++round) {
        GuiOperationsHistory::instance().undo();
        settle();
        EXPECT_EQ(formRows(form), formBefore) << "undone " << round;
        EXPECT_EQ(lineOrder(column), columnBefore) << "undone " << round;
        GuiOperationsHistory::instance().redo();
        settle();
        EXPECT_EQ(formRows(form), m.formAfter) << "redone " << round;
        EXPECT_EQ(lineOrder(column), m.columnAfter) << "redone " << round;
    }
    // The window is local and is destroyed before the fixture's clean-up runs, so the test lets go
    // of the main layout itself.
    LayoutOrganizer::setMainLayout(nullptr);
}

// The cases differ in what the move leaves behind. B leaves A in place, so the row stays as "A|-".
// C was alone, so its row disappears and undo has to create it again before C can return. The last
// argument names each case after its first field, which must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
        IntoAndOutOfRows, FormMoves,
        ::testing::Values(
                FormMove{"IntoANewRowBetweenTwo", "X", "form", "between 1", {"A|B", "X|-", "C|-"}, {"Y"}},
                FormMove{"IntoANewRowAtTheEnd", "X", "form", "between end", {"A|B", "C|-", "X|-"}, {"Y"}},
                FormMove{"IntoAFreeCell", "X", "form", "cell 1", {"A|B", "C|X"}, {"Y"}},
                FormMove{"OutOfASharedRow", "B", "column", "", {"A|-", "C|-"}, {"X", "Y", "B"}},
                FormMove{"OutOfARowOfItsOwn", "C", "column", "", {"A|B"}, {"X", "Y", "C"}},
                FormMove{"FromASharedRowIntoANewRow", "B", "form", "between end", {"A|-", "C|-", "B|-"}, {"X", "Y"}},
                FormMove{"FromASharedRowIntoAFreeCell", "B", "form", "cell 1", {"A|-", "C|B"}, {"X", "Y"}},
                FormMove{"FromARowOfItsOwnIntoANewRowOnTop", "C", "form", "between 0", {"C|-", "A|B"}, {"X", "Y"}}),
        [](const ::testing::TestParamInfo<FormMove> &row) { return std::string(row.param.name); });

// Widgets dropped from the palette into a form and deleted from it come back to their rows on
// undo and redo, whatever the last drop left the form's insertion mode at: a drop on a row
// separator (a new row) and one into a row's free cell, both undone and redone; then a widget
// that shared its row deleted and brought back.
TEST_F(LayoutTest, FormDropsAndDeletesUndoAndRedoIntoTheirRows)
{
    QWidget window;
    window.resize(420, 320);
    auto *form = dynamic_cast<FormBoxLayout *>(
            factory.createWidget(QStringLiteral("Form Layout"), &window, QJsonObject()));
    form->QWidget::setGeometry(0, 0, 400, 300);
    QJsonArray children;
    for (const auto &c : {std::make_tuple("A", 0, 0), std::make_tuple("B", 0, 1), std::make_tuple("C", 1, 0)})
        children.append(QJsonObject{{"typeStr", "Label"},
                                    {"id", std::get<0>(c)},
                                    {"text", std::get<0>(c)},
                                    {"row", std::get<1>(c)},
                                    {"role", std::get<2>(c)}});
    form->fromJson(QJsonObject{{"children", children}});
    LayoutOrganizer::setMainLayout(form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form->setEditMode(true);
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        form->qtLayout()->activate();
        QCoreApplication::processEvents();
    };
    // Rows with the dropped labels shown as "+", the others by id.
    const auto rows = [&] {
        QStringList out;
        const auto cell = [form](int r, int role) {
            auto *wb = dynamic_cast<WidgetBase *>(form->cellWidget(r, role));
            if (!wb)
                return QStringLiteral("-");
            return wb->getId().startsWith(QLatin1String("Label")) ? QStringLiteral("+") : wb->getId();
        };
        for (int r = 0; r < form->rowCount(); ++r)
            out << cell(r, 0) + QLatin1Char('|') + cell(r, 1);
        return out;
    };
    settle();
    const QStringList start = rows();
    ASSERT_EQ(start, (QStringList{"A|B", "C|-"}));
    GuiOperationsHistory &history = GuiOperationsHistory::instance();

    // A label dropped between the two rows, another into the free cell of the last row.
    dragAndDrop(form, palettePayload(QStringLiteral("Label"), QPoint()),
                QPoint(3, (form->rowBottom(0, 0) + form->rowTop(1, 0)) / 2));
    settle();
    const QStringList newRow = rows();
    EXPECT_EQ(newRow, (QStringList{"A|B", "+|-", "C|-"}));
    dragAndDrop(form, palettePayload(QStringLiteral("Label"), QPoint()),
                QPoint(300, (form->rowTop(2, 0) + form->rowBottom(2, 0)) / 2));
    settle();
    const QStringList freeCell = rows();
    EXPECT_EQ(freeCell, (QStringList{"A|B", "+|-", "C|+"}));
    ASSERT_EQ(history.size(), 2);
    // Each round goes from two drops to one, to none, and back up again. The last drop was into a
    // cell, so undoing and redoing the earlier one, which made a new row, shows that each step
    // keeps its own kind of insertion.
    for (int round = 0; round < 2; ++round) {
        history.undo();
        settle();
        EXPECT_EQ(rows(), newRow) << round;
        history.undo();
        settle();
        EXPECT_EQ(rows(), start) << round;
        history.redo();
        settle();
        EXPECT_EQ(rows(), newRow) << round;
        history.redo();
        settle();
        EXPECT_EQ(rows(), freeCell) << round;
    }

    // B, which shares the first row, deleted: its undo puts it back beside A.
    LayoutOrganizer::selectOnly(form, WidgetBase::findById(QStringLiteral("B"))->qwidget());
    LayoutOrganizer::deleteSelected();
    settle();
    EXPECT_EQ(rows(), (QStringList{"A|-", "+|-", "C|+"}));
    history.undo();
    settle();
    EXPECT_EQ(rows(), freeCell);
    history.redo();
    settle();
    EXPECT_EQ(rows(), (QStringList{"A|-", "+|-", "C|+"}));
    history.undo();
    settle();
    EXPECT_EQ(rows(), freeCell);
    LayoutOrganizer::setMainLayout(nullptr);
}

// ---- free

TEST_F(LayoutTest, FreeLayoutKeepsGeometriesAndDeletesByTopLeft)
{
    QJsonArray children;
    children.append(QJsonObject{
            {"typeStr", "Label"}, {"id", "one"}, {"geometry", WidgetBase::encodeGeometry(QRect(10, 20, 60, 30))}});
    children.append(QJsonObject{
            {"typeStr", "Label"}, {"id", "two"}, {"geometry", WidgetBase::encodeGeometry(QRect(15, 25, 60, 30))}});
    auto f = make<FreeBoxLayout>(QJsonObject{{"children", children}});
    EXPECT_EQ(WidgetBase::findById("one")->qwidget()->geometry(), QRect(10, 20, 60, 30));
    // A free layout's position path is x, y, width and height, the same numbers as the geometry in
    // the description.
    EXPECT_EQ(f->getWidgetPosition(WidgetBase::findById("two")->qwidget()), (QVector<int>{15, 25, 60, 30}));
    // The two labels overlap, and the point 15, 25 lies inside "one" as well. Only the widget
    // whose top-left corner is exactly there is deleted, and the size of 999 by 999 in the path is
    // not compared.
    f->deleteWidgetAtPosition({15, 25, 999, 999});
    EXPECT_EQ(WidgetBase::findById("two"), nullptr);
    EXPECT_NE(WidgetBase::findById("one"), nullptr);

    // Pasted (appended) widgets stack at (0, 0), and their stored geometry says so.
    QWidget *pasted = leaf(QStringLiteral("Label"),
                           QJsonObject{{"geometry", WidgetBase::encodeGeometry(QRect(40, 40, 50, 20))}});
    f->appendWidgets({pasted});
    // Appending changes the place but not the size: 40, 40, 50, 20 becomes 0, 0, 50, 20. The
    // stored text has to follow, or the next save would write the old place.
    EXPECT_EQ(pasted->pos(), QPoint(0, 0));
    EXPECT_EQ(WidgetBase::decodeGeometry(dynamic_cast<WidgetBase *>(pasted)->getJsonValue("geometry").toString()),
              QRect(0, 0, 50, 20));
}

TEST_F(LayoutTest, FreeResizeHandlesAndTheMinimumSize)
{
    const QVector<QRect> h = FreeBoxLayout::handleRects(QRect(10, 20, 100, 40));
    // The handles run clockwise from the top-left corner and lie just outside the rectangle. They
    // are 6 wide, so the first is at 10 - 6 = 4 and 20 - 6 = 14. The middle ones are centred: 10 +
    // (100 - 6) / 2 = 57 and 20 + (40 - 6) / 2 = 37.
    const QPoint corners[] = {{4, 14}, {57, 14}, {110, 14}, {110, 37}, {110, 60}, {57, 60}, {4, 60}, {4, 37}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(h.at(i).topLeft(), corners[i]) << i;
        EXPECT_EQ(h.at(i).size(), QSize(6, 6));
    }
    const QSize minimum(16, 16);
    const QPoint start(10, 20);
    const QSize size(100, 40);
    // Left-middle dragged far right: right edge stays, width at the minimum.
    EXPECT_EQ(FreeBoxLayout::resizedRect(7, QPoint(300, 30), QPoint(10, 30), start, size, minimum),
              QRect(94, 20, 16, 40));
    // Right-middle dragged far left: stops at the minimum width.
    EXPECT_EQ(FreeBoxLayout::resizedRect(3, QPoint(-300, 30), QPoint(110, 30), start, size, minimum),
              QRect(10, 20, 16, 40));
    // Bottom-right grows both.
    EXPECT_EQ(FreeBoxLayout::resizedRect(4, QPoint(130, 70), QPoint(110, 60), start, size, minimum),
              QRect(10, 20, 120, 50));
}

// ---- splitter

TEST_F(LayoutTest, SplitterReadsPanesInPositionOrderAndIgnoresAWidgetsArray)
{
    // The array lists b before a, and the positions put a first. Orientation 2 is the value of
    // Qt::Vertical. After loading, the insert index stands behind the last pane, at 2.
    QJsonObject widgets{{"widgets", QJsonArray{QJsonObject{{"typeStr", "Label"}, {"id", "b"}, {"position", 1}},
                                               QJsonObject{{"typeStr", "Label"}, {"id", "a"}, {"position", 0}}}},
                        {"sizes", QJsonArray{30, 70}}};
    auto s = make<Splitter>(QJsonObject{{"orientation", 2}, {"widgets", widgets}});
    ASSERT_EQ(s->count(), 2);
    EXPECT_EQ(dynamic_cast<WidgetBase *>(s->widget(0))->getId(), QStringLiteral("a"));
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_EQ(s->getInsertIndex(), 2);

    // Here "widgets" is directly an array and not the object that holds one. The splitter reads no
    // panes from it and does not treat it as an error.
    auto empty = make<Splitter>(QJsonObject{{"widgets", QJsonArray{QJsonObject{{"typeStr", "Label"}}}}});
    EXPECT_EQ(empty->count(), 0);
}

TEST_F(LayoutTest, SplitterPositionPathHoldsTheIndexAndAllSizes)
{
    QWidget window;
    auto *s = dynamic_cast<Splitter *>(factory.createWidget(QStringLiteral("Splitter"), &window, QJsonObject()));
    s->QWidget::setGeometry(0, 0, 300, 100);
    s->insertWidgets({leaf()});
    // The path is the index followed by the size of each pane as it is to be after the insertion:
    // the new pane goes in at 1, with 100 for the first and 200 for itself. Reading a path back
    // gives the same shape, one index and two sizes.
    s->insertWidgetAtPosition({1, 100, 200}, leaf());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QVector<int> path = s->getWidgetPosition(s->widget(1));
    ASSERT_EQ(path.size(), 3);
    EXPECT_EQ(path.at(0), 1);
    s->updateDropLine(QPoint(0, 50));
    EXPECT_EQ(s->getInsertIndex(), 0);
    s->updateDropLine(QPoint(299, 50));
    EXPECT_EQ(s->getInsertIndex(), 2);
    // The pointer is on the last pixel of a splitter 300 wide, and the line is drawn one pixel
    // further in, so that it remains visible.
    EXPECT_EQ(s->getDropLine().x1(), 298);
}

// A splitter description of labels with these ids, in this order, sharing its room equally.
QJsonObject splitterOf(std::initializer_list<const char *> ids)
{
    QJsonArray panes;
    QJsonArray sizes;
    for (const char *id : ids) {
        // The position is the size of the array before this pane is added, so the panes are
        // numbered from 0. The sizes only have to be equal; 100 for each gives each pane the same
        // share.
        panes.append(QJsonObject{{"typeStr", "Label"}, {"id", id}, {"position", panes.size()}});
        sizes.append(100);
    }
    return QJsonObject{{"typeStr", "Splitter"},
                       {"orientation", 1},
                       {"widgets", QJsonObject{{"widgets", panes}, {"sizes", sizes}}}};
}

QStringList paneOrder(Splitter *s)
{
    QStringList out;
    for (int i = 0; i < s->count(); ++i)
        out << dynamic_cast<WidgetBase *>(s->widget(i))->getId();
    return out;
}

// A press on one of several selected panes drags them all with the selection as it is; a drop
// into the splitter places every one of them at the drop index, the one moved last first.
TEST_F(LayoutTest, SplitterDragsEverySelectedPaneFromAPressOnOneOfThem)
{
    QWidget window;
    window.resize(400, 100);
    auto *s = dynamic_cast<Splitter *>(
            factory.createWidget(QStringLiteral("Splitter"), &window, splitterOf({"a", "b", "c", "d"})));
    s->QWidget::setGeometry(0, 0, 400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    s->setEditMode(true);
    QWidget *b = WidgetBase::findById(QStringLiteral("b"))->qwidget();
    QWidget *c = WidgetBase::findById(QStringLiteral("c"))->qwidget();
    // The order of selecting counts. The selection lists the latest first, so it reads c, b, and
    // that is the order in which the panes are moved.
    LayoutOrganizer::addToSelection(s, b);
    LayoutOrganizer::addToSelection(s, c);

    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, b->geometry().center());
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 2);
    EXPECT_TRUE(LayoutOrganizer::isSelected(b));
    EXPECT_TRUE(LayoutOrganizer::isSelected(c));
    EXPECT_TRUE(b->isVisible() && c->isVisible()) << "a drag that ends nowhere shows its panes again";

    // Dropped over the left half of the first pane: index 0, as one edit.
    dragAndDrop(s, movePayload(), QPoint(8, 50));
    EXPECT_EQ(paneOrder(s), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(GuiOperationsHistory::instance().size(), 1);

    // A press on a pane outside the selection selects that pane alone.
    QWidget *d = WidgetBase::findById(QStringLiteral("d"))->qwidget();
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, d->geometry().center());
    EXPECT_EQ(LayoutOrganizer::selectionCount(), 1);
    EXPECT_TRUE(LayoutOrganizer::isSelected(d));
}

// The splitter offers no copy drag: its drag dropped into a layout moves the pane, even after a
// press of that layout with the copy-drag key held that ended in no drop.
TEST_F(LayoutTest, ASplittersDragMovesIntoALayoutWhateverAnEarlierCopyPressLeft)
{
    QWidget window;
    window.resize(300, 300);
    auto *v = dynamic_cast<VBoxLayout *>(
            factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject()));
    v->QWidget::setGeometry(0, 0, 300, 300);
    v->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", "x"}})});
    auto *s = dynamic_cast<Splitter *>(
            factory.createWidget(QStringLiteral("Splitter"), nullptr, splitterOf({"a", "b"})));
    v->appendWidgets({s});
    LayoutOrganizer::setMainLayout(v);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    v->setEditMode(true);
    QWidget *x = WidgetBase::findById(QStringLiteral("x"))->qwidget();
    // The presses below aim at the centres of children, so the test waits until both children have
    // a real height. The limit of 30 seconds matters only on a very slow machine.
    ASSERT_TRUE(testutil::waitUntil([&] { return x->height() > 20 && s->height() > 20; }, 30000));

    // This press and release leave the layout v in copy mode, as no drop follows to end it. The
    // drag that starts in the splitter afterwards must not inherit that mode.
    BoxLayout::setCopyDragKeyHeld(true);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, x->geometry().center());
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, x->geometry().center());
    BoxLayout::setCopyDragKeyHeld(false);

    QWidget *a = WidgetBase::findById(QStringLiteral("a"))->qwidget();
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, a->geometry().center());
    ASSERT_TRUE(LayoutOrganizer::isSelected(a));
    dragAndDrop(v, movePayload(), QPoint(150, 295));
    // A copy would have left a in the splitter and put a second label into v. After a move the
    // splitter holds b alone and v has a at its end.
    EXPECT_EQ(paneOrder(s), (QStringList{"b"}));
    EXPECT_EQ(lineOrder(v), (QStringList{"x", dynamic_cast<WidgetBase *>(s)->getId(), "a"}));
}

// Pane sizes come back as they were saved, wide panes included, so saving and reading a screen
// again never moves a splitter's handle; numbers no screen holds are bounded, not refused.
TEST_F(LayoutTest, SplitterPaneSizesSurviveSavingAndReadingAgain)
{
    const WidgetFactory &make = factory;
    // The JSON objects are values, so the inner object taken out here is a copy. It has to be
    // inserted again after the change, or the new sizes would be lost.
    const auto withSizes = [](QJsonObject json, const QJsonArray &sizes) {
        QJsonObject widgets = json.value(QStringLiteral("widgets")).toObject();
        widgets.insert(QStringLiteral("sizes"), sizes);
        json.insert(QStringLiteral("widgets"), widgets);
        return json;
    };
    QWidget window;
    window.resize(2000, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A splitter whose panes share 1600 pixels, the description saved with its geometry.
    auto *first = dynamic_cast<Splitter *>(make.createWidget(QStringLiteral("Splitter"), &window, QJsonObject()));
    first->insertWidgets({leaf(QStringLiteral("Label")), leaf(QStringLiteral("Label"))});
    const QMargins m = first->contentsMargins();
    // The handle and the margins are added on top of 1600, so that exactly 1600 pixels are left
    // for the panes. Only then can 1200 and 400 be shown without scaling and be compared exactly.
    const QRect wide(0, 0, 1600 + first->handleWidth() + m.left() + m.right(), 100);
    QJsonObject saved = withSizes(first->toJson(), QJsonArray{1200, 400});
    saved.insert(QStringLiteral("geometry"), WidgetBase::encodeGeometry(wide));
    // Without the id, each splitter that is built from this description keeps the generated one
    // and none competes for the same name.
    saved.remove(QStringLiteral("id"));
    delete first;
    const auto splitterFrom = [&](const QJsonObject &json) {
        auto *s = dynamic_cast<Splitter *>(make.createWidget(QStringLiteral("Splitter"), &window, QJsonObject()));
        // The splitter is shown before it reads the description, so the panes get real sizes at
        // once and sizes() gives what is on screen.
        s->show();
        s->fromJson(json);
        return s;
    };

    // Read and saved three times over: the same sizes each time.
    QJsonObject json = saved;
    for (int round = 0; round < 3; ++round) {
        Splitter *s = splitterFrom(json);
        ASSERT_EQ(s->geometry(), wide);
        ASSERT_EQ(s->count(), 2);
        EXPECT_EQ(s->sizes(), (QList<int>{1200, 400})) << "round " << round;
        // The next round reads what this one has written. A loss of a single pixel per round would
        // add up and be seen, where reading the same description again would hide it.
        json = s->toJson();
        EXPECT_EQ(json.value(QStringLiteral("widgets")).toObject().value(QStringLiteral("sizes")).toArray(),
                  (QJsonArray{1200, 400}))
                << "round " << round;
        json.remove(QStringLiteral("id"));
        delete s;
    }

    // Sizes far beyond any screen, or below nothing, still make a splitter that shares its width.
    Splitter *wild = splitterFrom(withSizes(saved, QJsonArray{2000000000, 2000000000, -5, 1e300}));
    ASSERT_EQ(wild->count(), 2);
    const QList<int> shared = wild->sizes();
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared.at(0) + shared.at(1), 1600);
    EXPECT_GE(shared.at(0), 0);
    EXPECT_GE(shared.at(1), 0);
}

// ---- several widgets moved at once

// Moves of several selected widgets through the layouts' drop handling, each done, undone and
// redone: within a vertical layout, a horizontal one and a splitter, and between two layouts. The
// first container holds a, b, c, d and e; where a case has a second one, it is a vertical layout
// beside it holding x, y and z. The widgets are selected in the order given. A line layout puts
// the moved widgets in at the drop place in their top-to-bottom (left-to-right) order; a splitter
// puts each one at the drop index, so the one moved last (a layout's selection lists its most
// recently selected widget first) ends up first.
struct MultiMove
{
    // Used as the name of the test case, so it must be unique and consist of letters and digits.
    const char *name;
    const char *first; // "column", "row", "panes" (side by side) or "stack" (panes one above the other)
    bool second;
    const char *selected;
    const char *onto;       // "first" or "second"
    const char *where;      // "top", "end", or the id of the child the widgets go in front of
    const char *firstAfter; // the children's ids afterwards, separated by blanks
    const char *secondAfter;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter.
// Without it a failure would show the bytes of the structure.
void PrintTo(const MultiMove &m, std::ostream *os)
{
    *os << m.name;
}

class MultiMoves : public LayoutTest, public ::testing::WithParamInterface<MultiMove>
{ };

QStringList multiMoveOrder(QWidget *container)
{
    // The order is read from the widget that really holds the children, the Qt layout or the
    // splitter. A container of another kind gives an empty list, which fails the first comparison
    // in the test.
    if (auto *line = dynamic_cast<LineBoxLayout *>(container))
        return lineOrder(line);
    if (auto *s = qobject_cast<Splitter *>(container))
        return paneOrder(s);
    return {};
}

// The children's rows in the screen editor's widget tree, which must follow the layout's order.
QStringList multiMoveTreeOrder(QWidget *container)
{
    QStringList out;
    // The container is itself an item of the widget tree, so the cast gives its own row there. An
    // order that is right in the layout but wrong in the tree is seen only through this list.
    auto *item = dynamic_cast<QTreeWidgetItem *>(container);
    for (int i = 0; item && i < item->childCount(); ++i)
        if (auto *wb = dynamic_cast<WidgetBase *>(item->child(i)))
            out << wb->getId();
    return out;
}

// Where the pointer goes for a drop in front of a child: on a line layout the middle of the gap
// between that child and the shown child before it (the child's leading edge when there is
// none), on a splitter just inside the child's leading edge; "end" is the container's far edge.
QPoint multiMoveDropPoint(QWidget *container, const QString &where)
{
    const bool vertical = dynamic_cast<VBoxLayout *>(container)
                          || (qobject_cast<Splitter *>(container)
                              && qobject_cast<Splitter *>(container)->orientation() == Qt::Vertical);
    // Lets the rest of the function work with one coordinate along the container and one across
    // it, for both directions.
    const auto along = [vertical](int v, int across) {
        return vertical ? QPoint(across, v) : QPoint(v, across);
    };
    const int across = (vertical ? container->width() : container->height()) / 2;
    if (where == QLatin1String("end"))
        return along((vertical ? container->height() : container->width()) - 2, across);
    QStringList shown;
    // The dragged widgets are hidden by the time the point is needed, and their geometries are out
    // of date. Leaving them out makes "the child before" the one the user would see there. With a
    // and c dragged in front of e, that is d.
    for (const QString &id : multiMoveOrder(container))
        if (!WidgetBase::findById(id)->qwidget()->isHidden())
            shown << id;
    const QString before = where == QLatin1String("top") ? shown.value(0) : where;
    const QRect g = WidgetBase::findById(before)->qwidget()->geometry();
    const int lead = vertical ? g.top() : g.left();
    if (qobject_cast<Splitter *>(container))
        return along(lead + 1, across);
    const int k = shown.indexOf(before);
    if (k <= 0)
        return along(lead, across);
    // For example, if the child before ends at 59 and this one starts at 66, the point is (59 +
    // 66) / 2 = 62, which lies in the gap between them.
    const QRect p = WidgetBase::findById(shown.at(k - 1))->qwidget()->geometry();
    return along(((vertical ? p.bottom() : p.right()) + lead) / 2, across);
}

TEST_P(MultiMoves, DoneUndoneAndRedoneInTheirOrder)
{
    const MultiMove &m = GetParam();
    const QString kind = QString::fromLatin1(m.first);
    QWidget window;
    window.resize(720, 320);
    QWidget *first = nullptr;
    if (kind == QLatin1String("column") || kind == QLatin1String("row")) {
        first = factory.createWidget(kind == QLatin1String("column") ? QStringLiteral("Vertical Layout")
                                                                     : QStringLiteral("Horizontal Layout"),
                                     &window, QJsonObject());
        for (const char *id : {"a", "b", "c", "d", "e"})
            dynamic_cast<LayoutOrganizer *>(first)->appendWidgets(
                    {leaf(QStringLiteral("Label"), QJsonObject{{"id", id}, {"text", id}})});
    } else {
        // The panes start out side by side from splitterOf. Orientation 2 stacks them and 1 leaves
        // them as they are.
        QJsonObject json = splitterOf({"a", "b", "c", "d", "e"});
        json.insert(QStringLiteral("orientation"), kind == QLatin1String("stack") ? 2 : 1);
        first = factory.createWidget(QStringLiteral("Splitter"), &window, json);
    }
    first->QWidget::setGeometry(0, 0, 500, kind == QLatin1String("row") ? 100 : 300);
    QWidget *second = nullptr;
    if (m.second) {
        second = factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject());
        for (const char *id : {"x", "y", "z"})
            dynamic_cast<LayoutOrganizer *>(second)->appendWidgets(
                    {leaf(QStringLiteral("Label"), QJsonObject{{"id", id}, {"text", id}})});
        second->QWidget::setGeometry(510, 0, 200, 300);
    }
    LayoutOrganizer::setMainLayout(first);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Cases with a single container leave second null, so it has to be skipped here. In the lambda
    // below the cast does the same, as it gives null for null and also for a splitter.
    for (QWidget *c : {first, second})
        if (c)
            dynamic_cast<LayoutOrganizer *>(c)->setEditMode(true);
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        for (QWidget *c : {first, second})
            if (auto *line = dynamic_cast<LineBoxLayout *>(c))
                line->qtLayout()->activate();
        QCoreApplication::processEvents();
    };
    settle();
    const QStringList firstBefore = multiMoveOrder(first);
    const QStringList secondBefore = second ? multiMoveOrder(second) : QStringList();
    ASSERT_EQ(firstBefore, (QStringList{"a", "b", "c", "d", "e"}));
    auto *panes = qobject_cast<Splitter *>(first);
    // The sizes are taken before the panes are hidden, because the others take over the room as
    // soon as that happens. Undo has to bring back these sizes and not the ones at the moment of
    // the drop.
    const QList<int> sizesBefore = panes ? panes->sizes() : QList<int>();

    const QStringList selected = QString::fromLatin1(m.selected).split(QLatin1Char(' '));
    // The selection is made one by one in the given order, since a splitter places its panes by
    // it. The layout is looked up for each widget, which allows a selection from both containers.
    for (const QString &id : selected) {
        QWidget *w = WidgetBase::findById(id)->qwidget();
        LayoutOrganizer::addToSelection(LayoutOrganizer::holdingLayout(w), w);
    }
    // The drag's first move over the layout where it starts hides the dragged widgets.
    for (LayoutOrganizer *l : LayoutOrganizer::selectedLayouts())
        l->hideSelectedWidgets();
    settle();
    QWidget *target = QLatin1String(m.onto) == QLatin1String("second") ? second : first;
    ASSERT_TRUE(target);
    dragAndDrop(target, movePayload(), multiMoveDropPoint(target, QString::fromLatin1(m.where)));
    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    ASSERT_EQ(history.size(), 1);
    // The single history entry is a group with one operation for each moved widget. Undo runs them
    // as one step, while the count shows that no widget was left out or recorded twice.
    auto *multi = dynamic_cast<MultiGuiOperation *>(history.at(0).data());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->count(), selected.size());
    settle();
    const auto expectState = [&](const QStringList &inFirst, const QStringList &inSecond, const char *when) {
        EXPECT_EQ(multiMoveOrder(first), inFirst) << when;
        EXPECT_EQ(multiMoveTreeOrder(first), inFirst) << when;
        if (second) {
            EXPECT_EQ(multiMoveOrder(second), inSecond) << when;
            EXPECT_EQ(multiMoveTreeOrder(second), inSecond) << when;
        }
        // The widgets were hidden for the drag, so each one has to be shown again in its final
        // place. The check is made relative to the window, so it looks at the hidden state of the
        // widget and of its parents up to there.
        for (const QString &id : inFirst + inSecond)
            EXPECT_TRUE(WidgetBase::findById(id)->qwidget()->isVisibleTo(&window)) << when << " " << id.toStdString();
    };
    const auto ids = [](const char *list) {
        // An empty text has to give an empty list. Without skipping empty parts it would give a
        // list with one empty id, which matches no container's order.
        return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    const QStringList firstAfter = ids(m.firstAfter);
    const QStringList secondAfter = ids(m.secondAfter);
    expectState(firstAfter, secondAfter, "done");

    for (int round = 0; round < 2; ++round) {
        // Both rounds compare with the state from before the drag. The second one shows that redo
        // leaves behind what the next undo needs.
        history.undo();
        settle();
        expectState(firstBefore, secondBefore, round ? "undone again" : "undone");
        if (panes) {
            EXPECT_EQ(panes->sizes(), sizesBefore) << "undone " << round;
        }
        history.redo();
        settle();
        expectState(firstAfter, secondAfter, round ? "redone again" : "redone");
    }
    LayoutOrganizer::setMainLayout(nullptr);
}

// Line layouts ignore the order of selection: "d b" dropped at the end gives a c e b d. A splitter
// keeps it: "c b" dropped at the top gives c b a d e. For "b z" the widgets come from two columns,
// and b from the first one goes ahead of z.
INSTANTIATE_TEST_SUITE_P(
        WithinAndBetweenLayouts, MultiMoves,
        ::testing::Values(
                MultiMove{"ColumnTwoUpToTheTop", "column", false, "b c", "first", "top", "b c a d e", ""},
                MultiMove{"ColumnTwoDownToTheEnd", "column", false, "b c", "first", "end", "a d e b c", ""},
                MultiMove{"ColumnInterleavedDown", "column", false, "a c", "first", "e", "b d a c e", ""},
                MultiMove{"ColumnInterleavedLowerFirstToTheEnd", "column", false, "d b", "first", "end", "a c e b d",
                          ""},
                MultiMove{"ColumnOutermostIntoTheMiddle", "column", false, "a e", "first", "c", "b a e c d", ""},
                MultiMove{"ColumnThreeUp", "column", false, "c e d", "first", "b", "a c d e b", ""},
                MultiMove{"RowTwoToTheEnd", "row", false, "b c", "first", "end", "a d e b c", ""},
                MultiMove{"RowInterleavedRightmostFirstToTheFront", "row", false, "e c", "first", "top", "c e a b d",
                          ""},
                MultiMove{"RowThreeOfFive", "row", false, "a c e", "first", "d", "b a c e d", ""},
                MultiMove{"PanesTwoToTheFront", "panes", false, "b c", "first", "top", "b c a d e", ""},
                MultiMove{"PanesTwoToTheFrontLaterFirst", "panes", false, "c b", "first", "top", "c b a d e", ""},
                MultiMove{"PanesInterleavedToTheEnd", "panes", false, "a c", "first", "end", "b d e a c", ""},
                MultiMove{"PanesInterleavedIntoTheMiddle", "panes", false, "d b", "first", "c", "a d b c e", ""},
                MultiMove{"StackTwoDown", "stack", false, "a b", "first", "e", "c d a b e", ""},
                MultiMove{"ColumnIntoColumnInterleaved", "column", true, "a c", "second", "top", "b d e", "a c x y z"},
                MultiMove{"ColumnIntoColumnLowerFirst", "column", true, "d b", "second", "z", "a c e", "x y b d z"},
                MultiMove{"FromBothColumnsIntoTheFirst", "column", true, "b z", "first", "e", "a c d b z e", "x y"},
                MultiMove{"StackIntoColumn", "stack", true, "d b", "second", "end", "a c e", "x y z b d"},
                MultiMove{"ColumnIntoPanes", "panes", true, "x z", "first", "c", "a b x z c d e", "y"}),
        [](const ::testing::TestParamInfo<MultiMove> &row) { return std::string(row.param.name); });

// The pane positions a splitter keeps from before a drag hid its panes serve that drag's drop
// only: a pane dragged out into a layout and brought back by undo, then deleted, comes back by
// the delete's undo at its place with the sizes the panes had just before the delete.
TEST_F(LayoutTest, ASplittersPositionsFromBeforeADragServeThatDropOnly)
{
    QWidget window;
    window.resize(720, 320);
    auto *s = dynamic_cast<Splitter *>(
            factory.createWidget(QStringLiteral("Splitter"), &window, splitterOf({"a", "b", "c", "d"})));
    s->QWidget::setGeometry(0, 0, 400, 300);
    auto *v = dynamic_cast<VBoxLayout *>(
            factory.createWidget(QStringLiteral("Vertical Layout"), &window, QJsonObject()));
    v->appendWidgets({leaf(QStringLiteral("Label"), QJsonObject{{"id", "x"}})});
    v->QWidget::setGeometry(410, 0, 300, 300);
    LayoutOrganizer::setMainLayout(s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    s->setEditMode(true);
    v->setEditMode(true);
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        v->qtLayout()->activate();
        QCoreApplication::processEvents();
    };
    settle();
    QWidget *b = WidgetBase::findById(QStringLiteral("b"))->qwidget();
    LayoutOrganizer::selectOnly(s, b);
    // Hiding is the moment at which the splitter notes where its panes were. The drop then goes
    // into the other layout, so the splitter receives none itself, and the note must still not be
    // used again for the deletion further down.
    s->hideSelectedWidgets();
    settle();
    dragAndDrop(v, movePayload(), QPoint(150, 295));
    settle();
    ASSERT_EQ(paneOrder(s), (QStringList{"a", "c", "d"}));
    ASSERT_EQ(lineOrder(v), (QStringList{"x", "b"}));
    GuiOperationsHistory &history = GuiOperationsHistory::instance();
    history.undo();
    settle();
    ASSERT_EQ(paneOrder(s), (QStringList{"a", "b", "c", "d"}));

    // The new sizes differ clearly from the equal shares at the start, so an undo that used the
    // old positions would be noticed. They are read back after settling, because the splitter may
    // adjust what it is asked for.
    s->setSizes({40, 160, 100, 88});
    settle();
    const QList<int> sizes = s->sizes();
    // The widget is looked up again, as the undo may have built a new one under the same id.
    b = WidgetBase::findById(QStringLiteral("b"))->qwidget();
    LayoutOrganizer::selectOnly(s, b);
    LayoutOrganizer::deleteSelected();
    settle();
    ASSERT_EQ(paneOrder(s), (QStringList{"a", "c", "d"}));
    history.undo();
    settle();
    EXPECT_EQ(paneOrder(s), (QStringList{"a", "b", "c", "d"}));
    // The pane returns to index 1 with the sizes from just before the deletion, not with those
    // from before the drag.
    EXPECT_EQ(s->sizes(), sizes);
    LayoutOrganizer::setMainLayout(nullptr);
}

} // namespace
