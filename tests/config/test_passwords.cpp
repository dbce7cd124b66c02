/*
 * Checks a PasswordsManager from the outside: passwords go in through its slot, its signal or a
 * config tree, and come out as answers from hasPassword and verifyPassword or as a new tree from
 * getConfig. Several tests hand what one manager wrote to a second one, which shows that the
 * stored form alone is enough to verify a password. Each test builds its own managers, so no
 * password carries over from one test to the next. The last but one test moves the manager to
 * another thread and has to wait for its answer; the others get theirs at once.
 */
#include "config/configlist.h"
#include "config/passwordsmanager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "support/testutil.h"

#include <memory>

namespace {

// Builds the tree that setConfig expects: an Engine root with one PasswordsManager section holding
// the entries in the given order. A pair ("guiEditor", X) becomes Engine > PasswordsManager >
// guiEditor with the value X. Keys left out of the list are absent from the tree, which is not the
// same as present with an empty value.
std::unique_ptr<ConfigList> sectionWith(const QList<QPair<QString, QString>> &entries)
{
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"), QString());
    auto *node = new ConfigList(QStringLiteral("PasswordsManager"), QString());
    for (const auto &e : entries)
        node->addChild(new ConfigList(e.first, e.second));
    root->addChild(node);
    return root;
}

} // namespace

TEST(PasswordsManager, FreshManagerGuardsNothingAndAcceptsOnlyEmptyEntry)
{
    PasswordsManager pm;
    EXPECT_EQ(pm.getConfigName(), QStringLiteral("PasswordsManager"));
    for (auto type : {PASSWORD_CONFIGURATION, PASSWORD_GUI_EDITOR}) {
        EXPECT_FALSE(pm.hasPassword(type));
        // With no password set, the empty entry is the one that verifies; any other text is
        // refused, not waved through.
        EXPECT_TRUE(pm.verifyPassword(type, QString()));
        EXPECT_FALSE(pm.verifyPassword(type, QStringLiteral("x")));
    }
}

TEST(PasswordsManager, SetVerifyClearAndSignalCarriesOnlyType)
{
    PasswordsManager pm;
    QSignalSpy changed(&pm, &PasswordsManager::passwordChanged_SIG);
    // The count is read straight after the emit, with no event loop in between, so the slot has to
    // run inside the emit. It does so because manager and caller share this thread.
    Q_EMIT pm.setPassword_SIG(PASSWORD_GUI_EDITOR, QStringLiteral("Secret1"));
    ASSERT_EQ(changed.count(), 1);
    // One argument means that the password text does not travel with the notice. The check is an
    // assertion because the next line reads that argument.
    ASSERT_EQ(changed.at(0).size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<PasswordType>(), PASSWORD_GUI_EDITOR);

    EXPECT_TRUE(pm.hasPassword(PASSWORD_GUI_EDITOR));
    EXPECT_FALSE(pm.hasPassword(PASSWORD_CONFIGURATION));
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("Secret1")));
    EXPECT_FALSE(pm.verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("secret1"))); // case matters
    EXPECT_FALSE(pm.verifyPassword(PASSWORD_GUI_EDITOR, QString()));

    // Setting an empty password is how one is removed: afterwards the type counts as unguarded
    // again and the empty entry verifies.
    pm.setPassword_SLOT(PASSWORD_GUI_EDITOR, QString());
    EXPECT_FALSE(pm.hasPassword(PASSWORD_GUI_EDITOR));
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_GUI_EDITOR, QString()));
}

TEST(PasswordsManager, SectionIsEncipheredOrderedAndHoldsNoPasswordText)
{
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_GUI_EDITOR, QStringLiteral("hunter2"));
    // The caller owns the node that getConfig returns, hence the unique_ptr until a tree takes it
    // over.
    std::unique_ptr<ConfigList> node(pm.getConfig());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), QStringLiteral("PasswordsManager"));
    EXPECT_TRUE(node->isEncrypted());
    ASSERT_EQ(node->childCount(), 2);
    // Both kinds are written in a fixed order, configuration first. The one without a password
    // still gets its key, with an empty value.
    EXPECT_EQ(node->getChild(0)->getName(), QStringLiteral("configuration"));
    EXPECT_EQ(node->getChild(0)->getValue(), QString());
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("guiEditor"));
    const QString stored = node->getChild(1)->getValue();
    EXPECT_TRUE(PasswordsManager::isHashRecord(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("hunter2")));

    // Two hashes of one password differ (fresh salt) and both verify after a reload.
    EXPECT_NE(PasswordsManager::hashPassword(QStringLiteral("hunter2")),
              PasswordsManager::hashPassword(QStringLiteral("hunter2")));
    auto root = std::make_unique<ConfigList>(QStringLiteral("Engine"), QString());
    // The root takes over the section here, so the unique_ptr must let go of it; node is null from
    // this point on.
    root->addChild(node.release());
    PasswordsManager other;
    other.setConfig(root.get());
    EXPECT_TRUE(other.verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("hunter2")));
    EXPECT_FALSE(other.verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("hunter3")));
}

TEST(PasswordsManager, ApplyingTreesCountsFoundKeysAndKeepsMissingOnes)
{
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_CONFIGURATION, QStringLiteral("cfg"));
    // The spy starts after the password is set and is never cleared, so its counts below run on
    // over the setConfig calls.
    QSignalSpy read(&pm, &PasswordsManager::passwordsRead_SIG);

    // No section: nothing changes, nothing is reported.
    ConfigList empty(QStringLiteral("Engine"), QString());
    pm.setConfig(&empty);
    EXPECT_EQ(read.count(), 0);

    // Only the editor key: editor set, configuration kept, 2 kinds with 1 found.
    auto tree = sectionWith({{QStringLiteral("guiEditor"), PasswordsManager::hashPassword(QStringLiteral("ed"))}});
    pm.setConfig(tree.get());
    // Still one in total: the tree without a section added nothing, this one added the first
    // report.
    ASSERT_EQ(read.count(), 1);
    EXPECT_EQ(read.at(0).at(0).toInt(), 2);
    EXPECT_EQ(read.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("cfg")));
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_GUI_EDITOR, QStringLiteral("ed")));

    // The section node given directly works like the root; an empty value clears.
    pm.setConfig(tree->getChild(0));
    auto clearing = sectionWith({{QStringLiteral("configuration"), QString()}});
    pm.setConfig(clearing.get());
    // The key was present but empty, so the password "cfg" is gone. In the earlier tree the same
    // key was missing, and "cfg" stayed.
    EXPECT_FALSE(pm.hasPassword(PASSWORD_CONFIGURATION));
}

TEST(PasswordsManager, LegacyClearPasswordOpensAndIsStoredHashedOnNextWrite)
{
    PasswordsManager pm;
    // The dollar sign in the old password is also what separates the fields of a hash record, so
    // it alone must not make a text count as a record.
    auto legacy = sectionWith(
            {{QStringLiteral("configuration"), QStringLiteral("old$pass")}, {QStringLiteral("guiEditor"), QString()}});
    pm.setConfig(legacy.get());
    EXPECT_TRUE(pm.hasPassword(PASSWORD_CONFIGURATION));
    EXPECT_TRUE(pm.verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("old$pass")));
    EXPECT_FALSE(pm.hasPassword(PASSWORD_GUI_EDITOR));

    // Asking for the section is what turns the clear text into a hash; no new password has to be
    // set for that.
    std::unique_ptr<ConfigList> node(pm.getConfig());
    const QString stored = node->findChild(QStringLiteral("configuration"))->getValue();
    EXPECT_TRUE(PasswordsManager::isHashRecord(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("old$pass")));
}

TEST(PasswordsManager, MalformedRecordsAreTakenAsLegacyText)
{
    // Text that only looks like a record (bad iteration count, wrong key length, bad base64)
    // is a clear password of an older file, not a hash that could never match.
    const QString cases[] = {
            QStringLiteral("pbkdf2-sha256$0$AAAAAAAAAAAAAAAAAAAAAA==$AAAA"),
            QStringLiteral("pbkdf2-sha256$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAA"),
            QStringLiteral("pbkdf2-sha256$1000$!!$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="),
            QStringLiteral(
                    "pbkdf2-sha256$99999999999$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="),
    };
    // A new manager for each text, so that a password from an earlier round cannot answer for this
    // one.
    for (const QString &text : cases) {
        EXPECT_FALSE(PasswordsManager::isHashRecord(text)) << text.toStdString();
        PasswordsManager pm;
        auto tree = sectionWith({{QStringLiteral("configuration"), text}});
        pm.setConfig(tree.get());
        // The whole text, dollar signs included, is the password that opens.
        EXPECT_TRUE(pm.verifyPassword(PASSWORD_CONFIGURATION, text)) << text.toStdString();
    }
}

TEST(PasswordsManager, WrittenFileHoldsNoPasswordTextAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    PasswordsManager pm;
    pm.setPassword_SLOT(PASSWORD_CONFIGURATION, QStringLiteral("MachineRoom42"));
    ConfigList root(QStringLiteral("Engine"), QString());
    root.addChild(pm.getConfig());
    // A writer that fails is a fault of the writer, never a reason to skip.
    ASSERT_TRUE(root.write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Looks at the raw bytes of the file, not at a parsed tree, so the password would be found
    // wherever in the file it stood.
    EXPECT_FALSE(content.contains("MachineRoom42"));
    EXPECT_TRUE(content.contains("encrypted=\"true\""));

    ConfigList loaded(QStringLiteral("Engine"), QString());
    ASSERT_TRUE(loaded.read(path));
    PasswordsManager other;
    // The loaded root goes in whole; the manager finds its section below it.
    other.setConfig(&loaded);
    EXPECT_TRUE(other.verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("MachineRoom42")));
}

TEST(PasswordsManager, ChangeFromAnotherThreadArrivesQueued)
{
    // The manager lives in the engine's thread; the dialogs change passwords from the interface
    // thread through the queued signal.
    QThread engineThread;
    // Created without a parent, since Qt does not move an object that has one to another thread.
    // It is a plain pointer because the engine thread deletes it at the end.
    auto *pm = new PasswordsManager;
    pm->moveToThread(&engineThread);
    engineThread.start();
    // The signal is collected in this thread (a queued delivery to a receiver living here), so
    // the test never reads what the engine thread writes.
    QObject receiver;
    QList<PasswordType> changed;
    // The receiver is the context that makes the lambda run in this thread. Without it the lambda
    // would run in the engine thread and append to the list while this thread reads it.
    QObject::connect(pm, &PasswordsManager::passwordChanged_SIG, &receiver,
                     [&changed](PasswordType type) { changed.append(type); });
    Q_EMIT pm->setPassword_SIG(PASSWORD_CONFIGURATION, QStringLiteral("queued"));
    // The emit above returns before the password is set, so the test has to wait for the notice
    // before it checks anything.
    ASSERT_TRUE(testutil::waitUntil([&changed] { return !changed.isEmpty(); }));
    EXPECT_EQ(changed.at(0), PASSWORD_CONFIGURATION);
    // A direct call from this thread, made only after the change was reported and with no further
    // change under way.
    EXPECT_TRUE(pm->verifyPassword(PASSWORD_CONFIGURATION, QStringLiteral("queued")));
    pm->deleteLater(); // runs in the engine thread as it finishes
    engineThread.quit();
    // The thread must have ended before its QThread object goes out of scope; Qt aborts the
    // program when a running one is destroyed.
    ASSERT_TRUE(engineThread.wait(30000));
}

TEST(PasswordsManager, UnknownTypeIsKeptInMemoryButNeverWritten)
{
    PasswordsManager pm;
    // A value that is neither of the two kinds the section has keys for.
    const auto other = static_cast<PasswordType>(5);
    pm.setPassword_SLOT(other, QStringLiteral("x"));
    EXPECT_TRUE(pm.verifyPassword(other, QStringLiteral("x")));
    std::unique_ptr<ConfigList> node(pm.getConfig());
    // Still two children, though three types were touched or known: the password under 5 adds no
    // key.
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->getChild(0)->getName(), QStringLiteral("configuration"));
    EXPECT_EQ(node->getChild(1)->getName(), QStringLiteral("guiEditor"));
}
