// The engine's whole configuration tree: the children it adds after the first seven, their own
// nodes through a real config.xml, damaged and missing nodes, the cam settings, the
// script-connection password and the autotuning proxy.
#include "config/configlist.h"
#include "config/configmanager.h"
#include "config/datapaths.h"
#include "engine/autotuningexeproxy.h"
#include "engine/engine.h"
#include "engine/jog.h"
#include "engine/keyeventsmanager.h"
#include "engine/mdihistory.h"
#include "interpreter/interpreter.h"
#include "lasercam/caminterpreter.h"
#include "lasercam/lasermanager.h"
#include "params/params.h"
#include "scripting/extmsgcontroller.h"
#include "trajectory/starttrajmanager.h"

#include <QDir>
#include <QMetaMethod>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/testutil.h"

namespace {

// Stands in for an engine with a controller: it reports a connection although there is none. The
// objects are made in this constructor's body, where calls to isConnected() already reach the
// override below; from the base class constructor they would not.
class AlwaysConnectedEngine : public Engine
{
public:
    AlwaysConnectedEngine() { createObjects(); }
    bool isConnected() const override { return true; }
};

// Every log message while it lives (any thread).
class LogCapture
{
public:
    // The pointer is set before the handler is installed, so the first message already finds its
    // capture. There is one static pointer, so one capture at a time: a second one would take the
    // messages from the first.
    LogCapture()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // The reverse order of the constructor: the earlier handler is back in force before the
    // pointer is cleared.
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    // Returns a copy made under the lock, so a test can walk the list while other threads still
    // log.
    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }
    QStringList all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_all;
    }

private:
    // Static because Qt takes a plain function pointer; the object is reached through s_self.
    // Messages are not passed on to the previous handler, so they do not appear in the output
    // while a capture lives. A critical message goes into m_all only, as m_warnings takes nothing
    // but QtWarningMsg.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (LogCapture *self = s_self) {
            QMutexLocker lock(&self->m_mutex);
            self->m_all << text;
            if (type == QtWarningMsg)
                self->m_warnings << text;
        }
    }
    static inline LogCapture *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    // Mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    QStringList m_warnings;
    QStringList m_all;
};

class EngineConfigTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentProfileName(QStringLiteral("Router"));
        QDir().mkpath(profileDir());
        // The script host and the key sequences are program-wide: each test starts them clean.
        ExtMsgController::getInstance()->setPassword(QString());
        // setConfig() looks for its own node below the tree it is given, so the node is wrapped in
        // a root. The node comes from a newly made manager, which has no sequence set, and
        // applying it clears what an earlier test left in the shared instance.
        ConfigList blank(QStringLiteral("Engine"));
        blank.addChild(KeyEventsManager().getConfig());
        KeyEventsManager::instance()->setConfig(&blank);
    }
    // The profile name is program-wide as well and would otherwise reach the next test.
    void TearDown() override { setCurrentProfileName(QString()); }

    // The assertion returns from this helper only: when the write fails, the test is marked as
    // failed but its body goes on.
    void writeProfile(const QByteArray &xml) { ASSERT_TRUE(testutil::writeFile(profileConfigPath(), xml)); }

    // Lifts the block on writes first, then calls the slot directly, so the file has been read
    // when this returns. The result is the slot's own: true when the configuration could be read.
    static bool read(AlwaysConnectedEngine &e)
    {
        e.getConfigManager()->setWritesBlocked(false);
        return e.readConfigurationFromXml_SLOT();
    }

    // Names in the order of the tree, with duplicates kept, so a comparison checks order and count
    // as well as presence. The node must not be null.
    static QStringList childNames(const ConfigList *node)
    {
        QStringList names;
        for (int i = 0; i < node->childCount(); ++i)
            names << node->getChild(i)->getName();
        return names;
    }

    // As a member it exists before SetUp() makes the profile folder, and it is destroyed only
    // after TearDown().
    testutil::TempDataRoot root;
};

// An XML element name cannot hold a space, so the window asked for as "Main window" stands here as
// Main_window. "free" is an action without a key and "Edit" a group without actions: both are
// legal and must not make the node count as damaged.
const char *const kKeys = "<KeyEventsManager>"
                          "<Main_window><KeySequencesManager><Jog><xPlus>Right</xPlus><zMinus>PgDown</zMinus>"
                          "<free></free></Jog></KeySequencesManager></Main_window>"
                          "<GUI_editor><KeySequencesManager><Edit/></KeySequencesManager></GUI_editor>"
                          "</KeyEventsManager>";

} // namespace

TEST_F(EngineConfigTreeTest, ChildrenComeInTheFilesOrder)
{
    AlwaysConnectedEngine e;
    // The caller owns the tree that getConfig() returns, hence the unique_ptr.
    std::unique_ptr<ConfigList> tree(e.getConfig());
    // No device model or trajectory manager in this engine: the others keep their places.
    EXPECT_EQ(childNames(tree.get()),
              (QStringList{"params", "configuration", "interpreter", "pyActions", "debugger", "laserManager",
                           "startTrajManager", "ExtMsgController", "PasswordsManager", "KeyEventsManager",
                           "defaultValues", "jog", "froRegulator", "gCodeFileManager", "defaultDeviceMacString",
                           "lastGCodePathString", "MdiHistoryStrList"}));
    // The defaults come first: a bare profile reads with no value of the new nodes changed.
    writeProfile("<Engine/>\n");
    ASSERT_TRUE(read(e));
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getWidth(), 100.0);
    EXPECT_EQ(e.getMdiHistory()->getLines(), QStringList());
    EXPECT_TRUE(e.getStartTrajManager()->getShowWindow());
}

// The first engine changes values and writes the file, and its scope ends before the second engine
// is made. What the second one holds after its read can then come only from the file or from the
// program-wide objects, which are reset in between.
TEST_F(EngineConfigTreeTest, NewNodesRoundTripThroughTheProfileFile)
{
    // Mixed case on purpose: the check with toLower() further down needs a text that differs from
    // it.
    const QString password = QStringLiteral("Sp1ndle-Room");
    {
        AlwaysConnectedEngine e;
        writeProfile("<Engine/>\n");
        ASSERT_TRUE(read(e));
        ConfigList keys(QStringLiteral("Engine"));
        ConfigList parsed;
        const QString keyFile = root.filePath(QStringLiteral("keys.xml"));
        ASSERT_TRUE(testutil::writeFile(keyFile, QByteArray("<Engine>") + kKeys + "</Engine>"));
        ASSERT_TRUE(parsed.read(keyFile));
        // The sequences go into the shared instance, not into this engine, and the engine's write
        // picks them up from there.
        KeyEventsManager::instance()->setConfig(&parsed);

        e.getLaserManager()->setJobSize(250.0, 120.5, 0.25);
        e.getLaserManager()->setGTV(0.04, 1.5);
        e.getStartTrajManager()->setSafeZPos_SLOT(42.125);
        e.getStartTrajManager()->setMode_SLOT(StartTrajMode::Access);
        e.getMdiHistory()->addLine(QStringLiteral("G0 X10"));
        // Differs from the line before only in case and must stay an entry of its own: the file
        // then has it as ListElem_1.
        e.getMdiHistory()->addLine(QStringLiteral("g0 x10"));
        e.getJog()->setJogSpeed(37.5f);
        e.getJog()->setJogMode(1);
        e.setExtMsgControllerPassword(password);
        e.writeConfigurationToConfigXml_SLOT();
    }
    const QByteArray file = testutil::readFile(profileConfigPath());
    // The password must not be readable in the file, neither as plain text nor merely encoded as
    // Base64.
    EXPECT_FALSE(file.contains(password.toUtf8()));
    EXPECT_FALSE(file.contains(password.toUtf8().toBase64()));
    EXPECT_TRUE(file.contains("<jogMode>STEP</jogMode>"));
    EXPECT_TRUE(file.contains("<ListElem_1>g0 x10</ListElem_1>"));

    // Program-wide parts forget what they had, so only the file can bring it back.
    ExtMsgController::getInstance()->setPassword(QString());
    ConfigList blank(QStringLiteral("Engine"));
    blank.addChild(KeyEventsManager().getConfig());
    KeyEventsManager::instance()->setConfig(&blank);
    // Proves that the reset worked. Without this, the PgDown check after the read could pass on a
    // sequence left over from the first half.
    ASSERT_EQ(KeyEventsManager::instance()->getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"),
                                                           QStringLiteral("xPlus")),
              QString());

    AlwaysConnectedEngine e;
    // Different from the 37.5 in the file, so the check at the end can tell whether the read
    // touched the jog speed.
    e.getJog()->setJogSpeed(5.0f);
    ASSERT_TRUE(read(e));
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getWidth(), 250.0);
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getHeight(), 120.5);
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getLineHeight(), 0.25);
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getGTV(0), 0.04);
    EXPECT_DOUBLE_EQ(e.getLaserManager()->getGTV(1), 1.5);
    EXPECT_DOUBLE_EQ(e.getStartTrajManager()->getSafeZPos(), 42.125);
    EXPECT_EQ(e.getStartTrajManager()->getMode(), StartTrajMode::Access);
    EXPECT_EQ(e.getMdiHistory()->getLines(), (QStringList{"G0 X10", "g0 x10"}));
    EXPECT_TRUE(e.verifyExtConnPassword(password));
    EXPECT_FALSE(e.verifyExtConnPassword(password.toLower()));
    EXPECT_EQ(KeyEventsManager::instance()->getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"),
                                                           QStringLiteral("zMinus")),
              QStringLiteral("PgDown"));
    // The jog node is written, never read: the settings come from the defaults at a connection.
    EXPECT_FLOAT_EQ(e.getJog()->getJogSpeed(), 5.0f);

    // And the file written again holds the same key sequences.
    std::unique_ptr<ConfigList> tree(e.getConfig());
    const ConfigList *keys = tree->findChild(QStringLiteral("KeyEventsManager"));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(childNames(keys), (QStringList{"Main_window", "GUI_editor"}));
    // The three steps down are Main_window, KeySequencesManager and Jog. "free" is still listed
    // although it has no key, so an unassigned action is not lost when the file is written again.
    EXPECT_EQ(childNames(keys->getChild(0)->getChild(0)->getChild(0)), (QStringList{"xPlus", "zMinus", "free"}));
}

// One Jog serves all the cases, so mode 5, coming after mode 1, also shows that no mode text is
// left over from the case before.
TEST_F(EngineConfigTreeTest, JogNodeFormat)
{
    Jog jog;
    // Only modes 0 and 1 have a text. For others, such as 5 and -1, the jogMode child is left out
    // altogether, not written empty.
    const struct
    {
        int mode;
        QStringList children;
        QString modeText;
    } cases[] = {
            {0, {"jogSpeed", "jogStep", "jogMode"}, "CONTINOUS"},
            {1, {"jogSpeed", "jogStep", "jogMode"}, "STEP"},
            {5, {"jogSpeed", "jogStep"}, QString()},
            {-1, {"jogSpeed", "jogStep"}, QString()},
    };
    // Numbers are written with six significant digits: 33.3333333 becomes 33.3333 and 0.1234567
    // becomes 0.123457.
    jog.setJogSpeed(33.3333333f);
    jog.setJogStep(0.1234567);
    for (const auto &c : cases) {
        jog.setJogMode(c.mode);
        std::unique_ptr<ConfigList> node(jog.getConfig());
        EXPECT_EQ(node->getName(), QStringLiteral("jog"));
        EXPECT_EQ(childNames(node.get()), c.children) << c.mode;
        EXPECT_EQ(node->getChild(0)->getValue(), QStringLiteral("33.3333"));
        EXPECT_EQ(node->getChild(1)->getValue(), QStringLiteral("0.123457"));
        // Without a mode text there is no third child to look at.
        if (!c.modeText.isEmpty()) {
            EXPECT_EQ(node->getChild(2)->getValue(), c.modeText);
        }
    }
}

// A damaged node is refused whole: the component keeps what it had, a warning is logged, and
// the other nodes of the same file still apply. The laser node is the exception: its keys are
// read one by one, so only the damaged key is skipped (the line height still applies).
TEST_F(EngineConfigTreeTest, DamagedNodesAreRefusedWholeWithAWarning)
{
    const struct
    {
        const char *name;
        QByteArray node;
    } cases[] = {
            {"laser width no number", "<laserManager><lineHeight>0.3</lineHeight><width>abc</width></laserManager>"},
            {"laser width NaN", "<laserManager><lineHeight>0.3</lineHeight><width>nan</width></laserManager>"},
            {"laser height infinite", "<laserManager><lineHeight>0.3</lineHeight><height>inf</height></laserManager>"},
            {"laser curve half",
             "<laserManager><lineHeight>0.3</lineHeight><gtv><gtv_0>1</gtv_0></gtv></laserManager>"},
            {"history size no number", "<MdiHistoryStrList><ListSize>two</ListSize><ListElem_0>G1</ListElem_0>"
                                       "</MdiHistoryStrList>"},
            {"history without size", "<MdiHistoryStrList><ListElem_0>G1</ListElem_0></MdiHistoryStrList>"},
            {"key sequence unreadable", "<KeyEventsManager><Main_window><KeySequencesManager><Jog>"
                                        "<xPlus>Ctrl+Shift+NoSuchKey</xPlus></Jog></KeySequencesManager></Main_window>"
                                        "</KeyEventsManager>"},
            {"key sequence nested", "<KeyEventsManager><Main_window><KeySequencesManager><Jog><xPlus><deeper>Right"
                                    "</deeper></xPlus></Jog></KeySequencesManager></Main_window></KeyEventsManager>"},
    };
    // Each case gets a new engine, so a value applied in one cannot hide a failure in the next.
    // The key sequences are shared by all the cases, and they stay empty only because both damaged
    // key nodes are refused.
    for (const auto &c : cases) {
        AlwaysConnectedEngine e;
        // A line that must survive: a refused history node may neither replace nor empty the list.
        e.getMdiHistory()->addLine(QStringLiteral("G0 X1"));
        // The valid configuration node before the damaged one shows that the rest of the file is
        // still applied: 150 must arrive in every case.
        writeProfile("<Engine><configuration><defaultFro>150</defaultFro></configuration>" + c.node + "</Engine>\n");
        // Started after the engine is set up, so the warnings checked below come from the read.
        LogCapture log;
        ASSERT_TRUE(read(e)) << c.name;
        EXPECT_EQ(e.getConfiguration()->getDefaultFro(), 150) << c.name;
        // Every laser case carries a good line height of 0.3 beside its damaged key, and that one
        // is taken. In the other cases the file has no laser node and the default of 0.2 stays.
        EXPECT_DOUBLE_EQ(e.getLaserManager()->getLineHeight(), c.node.startsWith("<laserManager>") ? 0.3 : 0.2)
                << c.name;
        EXPECT_DOUBLE_EQ(e.getLaserManager()->getWidth(), 100.0) << c.name;
        EXPECT_DOUBLE_EQ(e.getLaserManager()->getHeight(), 100.0) << c.name;
        EXPECT_EQ(e.getMdiHistory()->getLines(), QStringList{"G0 X1"}) << c.name;
        EXPECT_EQ(KeyEventsManager::instance()->getKeySequence(QStringLiteral("Main window"), QStringLiteral("Jog"),
                                                               QStringLiteral("xPlus")),
                  QString())
                << c.name;
        // A number that is not finite is taken out before the node is read, and logged (and told)
        // as a setting not taken as written.
        bool warned = false;
        // The components word their warnings differently, so one match with any of these texts is
        // enough.
        for (const QString &w : log.warnings())
            warned = warned || w.contains(QStringLiteral("damaged")) || w.contains(QStringLiteral("ListSize"))
                     || w.contains(QStringLiteral("no number")) || w.contains(QStringLiteral("not taken as written"));
        EXPECT_TRUE(warned) << c.name;
    }
}

// The values are set before the read and differ from a new engine's, so a missing node that reset
// its component to defaults would show.
TEST_F(EngineConfigTreeTest, MissingNodesKeepTheirValuesAndAreReported)
{
    AlwaysConnectedEngine e;
    e.getStartTrajManager()->setSafeZPos_SLOT(9.0);
    e.getMdiHistory()->addLine(QStringLiteral("M3"));
    writeProfile("<Engine><params/></Engine>\n");
    LogCapture log;
    ASSERT_TRUE(read(e));
    EXPECT_DOUBLE_EQ(e.getStartTrajManager()->getSafeZPos(), 9.0);
    EXPECT_EQ(e.getMdiHistory()->getLines(), QStringList{"M3"});
    const QString all = log.warnings().join(QLatin1Char('\n'));
    for (const char *name :
         {"laserManager", "startTrajManager", "ExtMsgController", "KeyEventsManager", "MdiHistoryStrList"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name;
    // The params node is empty but present, and that must not be reported as missing.
    EXPECT_FALSE(all.contains(QStringLiteral("node params missing")));
}

// The history's own rules: huge or negative sizes, gaps, and names that only look like indexes.
TEST_F(EngineConfigTreeTest, HistorySizesAndIndexes)
{
    // The size is an upper limit for the indexes, not a count that must be met. With size 5 and
    // elements 0 and 3 the result is A, D: the gap closes. With size 1 only index 0 is below the
    // limit, so B is dropped. Elements are ordered by index, not by their place in the file, and
    // "01" does not count as index 1.
    const struct
    {
        const char *name;
        QByteArray node;
        QStringList expected;
    } cases[] = {
            {"huge size, two lines",
             "<ListSize>2147483647</ListSize><ListElem_1>B</ListElem_1><ListElem_0>A</ListElem_0>",
             {"A", "B"}},
            {"size larger than the elements, gap",
             "<ListSize>5</ListSize><ListElem_0>A</ListElem_0><ListElem_3>D"
             "</ListElem_3>",
             {"A", "D"}},
            {"index beyond the size",
             "<ListSize>1</ListSize><ListElem_0>A</ListElem_0><ListElem_1>B</ListElem_1>",
             {"A"}},
            {"leading zero", "<ListSize>3</ListSize><ListElem_01>X</ListElem_01><ListElem_2>C</ListElem_2>", {"C"}},
            {"duplicates kept",
             "<ListSize>2</ListSize><ListElem_0>G0</ListElem_0><ListElem_1>G0</ListElem_1>",
             {"G0", "G0"}},
            {"negative size empties", "<ListSize>-1</ListSize><ListElem_0>A</ListElem_0>", {}},
    };
    for (const auto &c : cases) {
        const QString path = root.filePath(QStringLiteral("history.xml"));
        ASSERT_TRUE(
                testutil::writeFile(path, "<Engine><MdiHistoryStrList>" + c.node + "</MdiHistoryStrList></Engine>"));
        ConfigList tree;
        ASSERT_TRUE(tree.read(path)) << c.name;
        MdiHistoryStrList history;
        // Must be gone afterwards in every case: a node that is accepted replaces the history and
        // does not add to it. The size of -1 is accepted too and leaves the list empty.
        history.addLine(QStringLiteral("old"));
        history.setConfig(&tree);
        EXPECT_EQ(history.getLines(), c.expected) << c.name;
    }
    MdiHistoryStrList empty;
    std::unique_ptr<ConfigList> node(empty.getConfig());
    // An empty history still writes its size. A node without ListSize would be refused as damaged
    // at the next read.
    EXPECT_EQ(childNames(node.get()), QStringList{"ListSize"});
    EXPECT_EQ(node->getChild(0)->getValue(), QStringLiteral("0"));
}

TEST_F(EngineConfigTreeTest, CamSettingsCarryTheWheelRadiusAndLoadTheCamFile)
{
    AlwaysConnectedEngine e;
    Params *params = e.getParams();
    ASSERT_TRUE(params->setSpindleToolNr(3));
    // The wheel radius is half the diameter of the spindle's tool: 12.3456789 / 2 = 6.17283945,
    // which becomes 6.17284 as text with six significant digits.
    ASSERT_TRUE(params->setToolDiameter(3, 12.3456789));
    QSignalSpy loads(e.getInterpreter(), &Interpreter::loadCamFile_SIG);
    // Makes a new tree for each call, because applyCamInterpreterConfig() adds the grindRad node
    // to the tree it is given.
    const auto camTree = [] {
        auto tree = std::make_unique<ConfigList>(QStringLiteral("interpreter"));
        auto *cam = new ConfigList(QStringLiteral("camInterpreter"));
        cam->addChild(new ConfigList(QStringLiteral("reverse"), QStringLiteral("true")));
        tree->addChild(cam);
        return tree;
    };

    // From another thread, as the dialog calls it: the work runs in the engine's own.
    auto tree = camTree();
    // The lambda holds references to the engine and the tree, so both must outlive the call; the
    // wait that follows sees to that before anything is checked.
    QFuture<void> done = QtConcurrent::run([&] { e.applyCamInterpreterConfig(tree.get()); });
    ASSERT_TRUE(testutil::waitUntil([&] { return done.isFinished(); }, 30000));
    EXPECT_EQ(loads.count(), 1);
    // The rounded value, not 6.17283945: the interpreter takes the radius from the text in the
    // tree.
    EXPECT_DOUBLE_EQ(e.getInterpreter()->getCamInterpreter()->getGrindRad(), 6.17284);
    EXPECT_TRUE(e.getInterpreter()->getCamInterpreter()->isReverse());
    EXPECT_EQ(tree->findChild(QStringLiteral("camInterpreter"))->findChild(QStringLiteral("grindRad"))->getValue(),
              QStringLiteral("6.17284"));

    // After the stop a call must do nothing at all: no further cam file load, and no radius added
    // to the caller's tree.
    e.stop();
    auto late = camTree();
    e.applyCamInterpreterConfig(late.get());
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(late->findChild(QStringLiteral("camInterpreter"))->findChild(QStringLiteral("grindRad")), nullptr);
}

TEST_F(EngineConfigTreeTest, ScriptConnectionPasswordIsNeverInASignalOrALog)
{
    // The u with two dots makes the text non-ASCII, so a comparison that lost or simplified such a
    // letter would accept "Grun-Light 7" below.
    const QString password = QStringLiteral("Gr\u00fcn-Light 7");
    // Declared outside the engine's scope, so it also catches what the engine logs while it is
    // destroyed.
    LogCapture log;
    {
        AlwaysConnectedEngine e;
        writeProfile("<Engine/>\n");
        ASSERT_TRUE(read(e));
        // The signal carries only whether a password is set: true after the first change, false
        // after the password is cleared.
        QSignalSpy changed(&e, &Engine::extMsgControllerPasswordChanged_SIG);
        EXPECT_FALSE(e.isExtConnPasswordSet());
        EXPECT_FALSE(e.verifyExtConnPassword(QString())); // no password opens nothing
        e.setExtMsgControllerPassword(password);
        ASSERT_TRUE(testutil::waitUntil([&] { return changed.count() == 1; }, 30000));
        EXPECT_TRUE(changed.at(0).at(0).toBool());
        EXPECT_TRUE(e.isExtConnPasswordSet());
        EXPECT_TRUE(e.verifyExtConnPassword(password));
        EXPECT_FALSE(e.verifyExtConnPassword(QStringLiteral("Grun-Light 7")));
        EXPECT_FALSE(e.verifyExtConnPassword(QString()));
        e.writeConfigurationToConfigXml_SLOT();
        // An empty text removes the password. Nothing is accepted from then on, neither the old
        // password nor an empty one.
        e.setExtMsgControllerPassword(QString());
        ASSERT_TRUE(testutil::waitUntil([&] { return changed.count() == 2; }, 30000));
        EXPECT_FALSE(changed.at(1).at(0).toBool());
        EXPECT_FALSE(e.verifyExtConnPassword(password));
        EXPECT_FALSE(e.verifyExtConnPassword(QString()));
    }
    for (const QString &line : log.all())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    // The file was written while the password was set, so this looks at a file from the time there
    // was something to leak.
    EXPECT_FALSE(testutil::readFile(profileConfigPath()).contains(password.toUtf8()));

    // No engine signal or slot about the password takes a text.
    const QMetaObject &meta = Engine::staticMetaObject;
    // Goes through the meta-object, inherited methods included, so a signal or slot added later
    // with "password" in its name and a QString parameter fails here without a change to the test.
    for (int i = 0; i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (!QString::fromLatin1(m.name()).contains(QStringLiteral("assword"), Qt::CaseInsensitive))
            continue;
        for (int p = 0; p < m.parameterCount(); ++p)
            EXPECT_NE(m.parameterType(p), int(QMetaType::QString)) << m.methodSignature().constData();
    }
    // indexOfSignal() gives -1 for a signature that does not exist.
    EXPECT_LT(ExtMsgController::staticMetaObject.indexOfSignal("setPassword_SIG(QString)"), 0);
}

TEST_F(EngineConfigTreeTest, AutotuningRequestSendsTheParametersBeforeTheStart)
{
    AlwaysConnectedEngine e;
    // Both handlers append to this one list, so comparing it checks the order of the two signals
    // as well as their values.
    QStringList order;
    QObject::connect(&e, &Engine::setAutotuningParams_SIG, &e, [&](int axis, double stiffness, double dist) {
        order << QStringLiteral("params %1 %2 %3").arg(axis).arg(stiffness).arg(dist);
    });
    // startAct_SIG is overloaded, so the variant with a source has to be picked by its parameter
    // types.
    QObject::connect(&e, QOverload<ActId, ActSource>::of(&Engine::startAct_SIG), &e, [&](ActId act, ActSource src) {
        order << QStringLiteral("start %1 %2 %3 %4")
                         .arg(int(act.type))
                         .arg(act.index)
                         .arg(int(src.type))
                         .arg(src.index);
    });
    // Declared after the engine and therefore destroyed before it.
    QObject window;
    auto *proxy = new AutotuningExeProxy(&window, &e);
    proxy->startAutotuning_SLOT(2, 1.5, 3.25);
    // Axis 2 comes back three times: in the parameters, as the index of the act and as the index
    // of its source. The parameters must be first, since the start itself carries neither the
    // stiffness 1.5 nor the distance 3.25.
    EXPECT_EQ(order, (QStringList{"params 2 1.5 3.25", QStringLiteral("start %1 2 %2 2")
                                                               .arg(int(ActType::autotuning))
                                                               .arg(int(ActSourceType::startAutotuningButton))}));
}
