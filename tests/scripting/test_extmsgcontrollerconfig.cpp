/*
 * Checks how ExtMsgController takes its password and its external-connection switch from a
 * configuration tree, and how it hands them back. Settings go in through setPassword or setConfig,
 * come out through getConfig, and are reported by two signals that the fixture collects. Those
 * signals arrive from another thread, so a test waits for a count before it reads the collected
 * values. One test also logs in over TCP to show that a converted password still works.
 */
#include "config/configlist.h"
#include "config/passwordsmanager.h"
#include "engine/engine.h"
#include "scripting/extmsgcontroller.h"

#include <gtest/gtest.h>

#include <memory>

#include "scripting/scripttestutil.h"

using scripttest::Collected;

namespace {

class ControllerConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The TCP port is not known yet when the constructor returns; a test that connects first
        // waits for tcpPort() to become non-zero.
        controller = std::make_unique<ExtMsgController>(0, 0);
        // With a direct connection the lambda runs in the emitting thread, so the collector fills
        // without an event loop in the test thread.
        QObject::connect(
                controller.get(), &ExtMsgController::passwordChanged_SIG, controller.get(),
                [this](bool set) { passwordSet.add(set); }, Qt::DirectConnection);
        QObject::connect(
                controller.get(), &ExtMsgController::extConnEnableChanged_SIG, controller.get(),
                [this](bool on) { enabled.add(on); }, Qt::DirectConnection);
    }

    // The tree as the configuration code hands it over: the whole root.
    static std::unique_ptr<ConfigList> rootWith(const QString &password, const QString &enable)
    {
        auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"));
        auto *node = new ConfigList(QStringLiteral("ExtMsgController"));
        // Null and empty differ here: a null argument leaves the child out, an empty one adds a
        // child with an empty value. The tests use this to tell "not mentioned" from "cleared".
        if (!password.isNull())
            node->addChild(new ConfigList(QStringLiteral("password"), password));
        if (!enable.isNull())
            node->addChild(new ConfigList(QStringLiteral("ExtConnEnable"), enable));
        root->addChild(node);
        return root;
    }

    QString storedPassword()
    {
        // getConfig returns a new tree that the caller has to delete, hence the unique_ptr around
        // it.
        std::unique_ptr<ConfigList> node(controller->getConfig());
        return node->findChild(QStringLiteral("password"))->getValue();
    }

    // Declared before the controller, so the temporary data folder is destroyed after it.
    testutil::TempDataRoot root;
    // The collectors are filled from the controller's thread: declared first, they outlive it.
    Collected<bool> passwordSet;
    Collected<bool> enabled;
    std::unique_ptr<ExtMsgController> controller;
};

} // namespace

TEST_F(ControllerConfigTest, PasswordIsStoredHashedInAnEncipheredSection)
{
    // The text mixes two-byte UTF-8 characters with an emoji that takes four bytes and a surrogate
    // pair in QString, so a lossy conversion would break the verification below.
    const QString password = QStringLiteral("Gr\u00fc\u00dfe \U0001F600");
    controller->setPassword(password);
    ASSERT_TRUE(passwordSet.waitCount(1));
    EXPECT_TRUE(passwordSet.values().first());

    std::unique_ptr<ConfigList> node(controller->getConfig());
    EXPECT_EQ(node->getName(), QStringLiteral("ExtMsgController"));
    // An assertion rather than an expectation, because the lines below use children 0 and 1
    // without a null check.
    ASSERT_EQ(node->childCount(), 2);
    ConfigList *stored = node->getChild(0);
    EXPECT_EQ(stored->getName(), QStringLiteral("password"));
    EXPECT_TRUE(stored->isEncrypted());
    EXPECT_TRUE(PasswordsManager::isHashRecord(stored->getValue()));
    EXPECT_TRUE(PasswordsManager::verifyHashedPassword(stored->getValue(), password));
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("ExtConnEnable"));
    EXPECT_EQ(node->getChild(1)->getValue(), QStringLiteral("false"));

    // Through a real profile file and back: neither the text nor its Base64 form is in the file.
    auto tree = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    // The tree takes ownership of the node here; node is null from now on.
    tree->addChild(node.release());
    const QString path = root.filePath(QStringLiteral("profile.xml"));
    ASSERT_TRUE(tree->write(path));
    const QByteArray file = testutil::readFile(path);
    EXPECT_FALSE(file.contains(password.toUtf8()));
    EXPECT_FALSE(file.contains(password.toUtf8().toBase64()));
    ConfigList readBack;
    ASSERT_TRUE(readBack.read(path));
    // A second controller starts without the password, so a successful verification can come only
    // from what was read from the file.
    ExtMsgController other(0, 0);
    other.setConfig(&readBack);
    std::unique_ptr<ConfigList> otherNode(other.getConfig());
    EXPECT_TRUE(PasswordsManager::verifyHashedPassword(otherNode->findChild(QStringLiteral("password"))->getValue(),
                                                       password));
}

TEST_F(ControllerConfigTest, LegacyClearPasswordIsAcceptedAndHashed)
{
    // The older form is plain Base64 of the UTF-8 text, with no hash record around it. After
    // setConfig the stored value must differ from it and still verify against the clear text.
    const QString legacy = QString::fromLatin1(QStringLiteral("s\u00e9cret").toUtf8().toBase64());
    auto tree = rootWith(legacy, QStringLiteral("true"));
    controller->setConfig(tree.get());
    EXPECT_TRUE(controller->isPasswordSet());
    EXPECT_TRUE(controller->isExtConnEnable());
    const QString stored = storedPassword();
    EXPECT_NE(stored, legacy);
    EXPECT_TRUE(PasswordsManager::verifyHashedPassword(stored, QStringLiteral("s\u00e9cret")));

    // Returns instead of skipping, so the checks above still count where the second loopback
    // address cannot be used.
    if (!scripttest::secondLoopbackUsable())
        return;
    ASSERT_TRUE(testutil::waitUntil([this] { return controller->tcpPort() != 0; }));
    scripttest::sharedEngine();
    scripttest::RawClient remote(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(testutil::waitUntil([&] { return remote.connectTo(controller->tcpPort()); }));
    // The client sends the clear password, while the controller now holds a hash made from the old
    // value. The getState reply shows that the two match.
    remote.sendRequest(1, 0, QStringLiteral("externalProgram 0"), QStringLiteral("s\u00e9cret"));
    remote.send(QStringLiteral("getState:"));
    EXPECT_EQ(remote.nextReply(), QStringLiteral("commandExecuted:ok:EStop"));
}

TEST_F(ControllerConfigTest, AppliesOnlyWhatTheNodeHolds)
{
    auto hashed = rootWith(PasswordsManager::hashPassword(QStringLiteral("pw")), QString());
    controller->setConfig(hashed.get());
    EXPECT_TRUE(controller->isPasswordSet());
    EXPECT_EQ(enabled.count(), 0); // no "ExtConnEnable": no change, no signal

    // Only the exact text "true" switches external connections on.
    for (const char *text : {"True", "1", "yes", ""}) {
        // The null password keeps that child out of the tree. For the last text, fromLatin1("") is
        // empty but not null, so the switch is present with an empty value and turns external
        // connections off.
        auto tree = rootWith(QString(), QString::fromLatin1(text));
        controller->setConfig(tree.get());
        EXPECT_FALSE(controller->isExtConnEnable()) << text;
    }
    EXPECT_TRUE(controller->isPasswordSet()); // no "password": kept

    // An empty literal is not null, so the password child exists and its empty value clears the
    // password, in contrast to the loop above.
    auto empty = rootWith(QStringLiteral(""), QStringLiteral("true"));
    controller->setConfig(empty.get());
    EXPECT_FALSE(controller->isPasswordSet());
    EXPECT_TRUE(controller->isExtConnEnable());

    // Neither a tree without an "ExtMsgController" node nor a null pointer may reset anything; the
    // switch stays on from the step before.
    ConfigList unrelated(QStringLiteral("Engine"));
    controller->setConfig(&unrelated);
    controller->setConfig(nullptr);
    EXPECT_TRUE(controller->isExtConnEnable());
}

TEST_F(ControllerConfigTest, SettingsSignalsCarryNoPassword)
{
    controller->setPassword(QStringLiteral("x"));
    ASSERT_TRUE(passwordSet.waitCount(1));
    controller->setPassword(QString());
    ASSERT_TRUE(passwordSet.waitCount(2));
    controller->emitAllValues();
    ASSERT_TRUE(passwordSet.waitCount(3));
    // Setting "x" gives true, clearing gives false, and emitAllValues repeats the current state,
    // again false.
    EXPECT_EQ(passwordSet.values(), (QList<bool>{true, false, false}));
    EXPECT_EQ(enabled.values().last(), false);
    // The one signal that names the password by type is the change signal, and it carries a flag.
    const QMetaObject &meta = ExtMsgController::staticMetaObject;
    // indexOfSignal returns -1 for an unknown signature, so the two checks mean "exists with a
    // bool" and "does not exist with a text".
    EXPECT_GE(meta.indexOfSignal("passwordChanged_SIG(bool)"), 0);
    EXPECT_LT(meta.indexOfSignal("passwordChanged_SIG(QString)"), 0);
}
