// Profile folders on real files in a temporary data root: create, copy, delete, export and
// import through the real archiver, names, clashes and hostile archives.
#include "base/boundedfile.h"
#include "config/archiver.h"
#include "config/configlist.h"
#include "config/datapaths.h"
#include "config/filetestutil.h"
#include "config/profileoperations.h"
#include "config/textexception.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using filetest::errorOf;
using filetest::listTree;
using filetest::makeArchive;
using filetest::makeFile;

namespace {

// Gives each test an empty profiles folder under a temporary data root. The root member is built
// before SetUp and destroyed after TearDown, so the paths used in both already lie under it.
class ProfileOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current profile is a global setting, so TearDown resets it for the tests that
        // follow. No folder is made for "Current", which is why it does not appear in
        // listProfiles.
        setCurrentProfileName(QStringLiteral("Current"));
        QDir().mkpath(profilesDir());
    }
    void TearDown() override { setCurrentProfileName(QString()); }

    QString profile(const QString &name) { return QDir(profilesDir()).filePath(name); }
    // Everything under the data root except the profiles folder: must stay as it was.
    QStringList outside()
    {
        // Entries are paths relative to the root: a folder ends in a slash, a file carries its
        // content after an equals sign. So "profiles/" and all below it are dropped, while
        // "precious.txt=keep" would stay. The order is kept, so two results can be compared
        // directly, and a changed file content shows up as well as a new file.
        QStringList all = listTree(root.path());
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const QString &e) { return e.startsWith(QStringLiteral("profiles/")); }),
                  all.end());
        return all;
    }

    testutil::TempDataRoot root;
};

TEST_F(ProfileOpsTest, CreateGivesTheDefaultScriptsAndAnEmptyEngineConfiguration)
{
    makeFile(defaultScriptsDir() + QStringLiteral("/___INIT.py"), "init\n");
    // A script in a subfolder, to show that the default scripts are copied with their folders and
    // not just from the top level.
    makeFile(defaultScriptsDir() + QStringLiteral("/sub/x.py"), "x\n");
    profileops::createProfile(QStringLiteral("Mill_2"));
    EXPECT_EQ(testutil::readFile(profile("Mill_2") + "/scripts/___INIT.py"), QByteArray("init\n"));
    EXPECT_EQ(testutil::readFile(profile("Mill_2") + "/scripts/sub/x.py"), QByteArray("x\n"));
    ConfigList read;
    const QString configText = QString::fromUtf8(testutil::readFile(profile("Mill_2") + "/config.xml"));
    EXPECT_TRUE(configText.contains(QStringLiteral("Engine"))) << configText.toStdString();
    EXPECT_EQ(currentProfileName(), QStringLiteral("Current")) << "the current profile is not touched";

    // Without default scripts: only the configuration and an empty scripts folder.
    QDir(defaultScriptsDir()).removeRecursively();
    profileops::createProfile(QStringLiteral("Bare"));
    // The expected content of config.xml is read from the file itself, so this comparison fixes
    // which entries exist, not what the configuration says.
    EXPECT_EQ(listTree(profile("Bare")),
              (QStringList{"config.xml=" + QString::fromUtf8(testutil::readFile(profile("Bare") + "/config.xml")),
                           "scripts/"}));

    // "Bare" was created just above, so the second attempt meets an existing folder and must be
    // refused.
    EXPECT_TRUE(errorOf([] { profileops::createProfile(QStringLiteral("Bare")); }).contains(QStringLiteral("exists")));
}

TEST_F(ProfileOpsTest, NamesOutsideTheRuleAreRefusedAndNothingIsCreated)
{
    // Blank, dot, slash, the empty name and letters outside ASCII are each refused. The escaped
    // bytes are UTF-8 for accented letters, hence fromUtf8 here and fromLatin1 for the good names.
    for (const char *bad : {"a b", "a.b", "../x", "/abs", "", "\xc3\xa9t\xc3\xa9", "a/b"}) {
        EXPECT_FALSE(profileops::followsNameRule(QString::fromUtf8(bad))) << bad;
        // errorOf gives the text "<no exception>" when the call does not throw, so being unequal
        // to it means that createProfile did throw.
        EXPECT_NE(errorOf([bad] { profileops::createProfile(QString::fromUtf8(bad)); }),
                  QStringLiteral("<no exception>"));
    }
    EXPECT_TRUE(profileops::listProfiles().isEmpty());
    for (const char *good : {"Mill_2", "a-b", "_", "Template_mill"})
        EXPECT_TRUE(profileops::followsNameRule(QString::fromLatin1(good))) << good;
}

TEST_F(ProfileOpsTest, CopyAndDeleteStayInsideTheProfilesFolder)
{
    makeFile(profile("Mill") + "/config.xml", "<Engine/>\n");
    makeFile(profile("Mill") + "/scripts/m6.py", "print(6)\n");
    // A copy goes to a name that is free; the same call again, just below, finds the name taken
    // and throws.
    profileops::copyProfile(QStringLiteral("Mill"), QStringLiteral("Mill_copy"));
    EXPECT_EQ(listTree(profile("Mill_copy")), listTree(profile("Mill")));
    EXPECT_TRUE(errorOf([] {
                    profileops::copyProfile(QStringLiteral("Mill"), QStringLiteral("Mill_copy"));
                }).contains("exists"));

    // A link inside the profile to a file outside: deleting the profile leaves the file.
    makeFile(root.filePath(QStringLiteral("precious.txt")), "keep");
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("precious.txt")), profile("Mill_copy") + "/link.txt"));
    // This link points at the data root, which holds the profiles folder itself. A delete that
    // followed it would take "Mill" and precious.txt along; both are checked below.
    ASSERT_TRUE(QFile::link(root.path(), profile("Mill_copy") + "/rootlink"));
    profileops::deleteProfile(QStringLiteral("Mill_copy"));
    EXPECT_FALSE(QFileInfo::exists(profile("Mill_copy")));
    EXPECT_EQ(testutil::readFile(root.filePath(QStringLiteral("precious.txt"))), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(profile("Mill") + "/config.xml"));
    EXPECT_EQ(profileops::listProfiles(), QStringList{"Mill"});
}

TEST_F(ProfileOpsTest, ExportThenImportReproducesTheFolder)
{
    makeFile(profile("Mill") + "/config.xml", "<Engine/>\n");
    makeFile(profile("Mill") + "/scripts/m6.py", "print(6)\n");
    makeFile(profile("Mill") + "/Beta.txt", "BBB");
    // An empty folder has no file to bring it along, so it survives the round trip only if the
    // archive records folders too. listTree lists folders, so its loss would show.
    QDir().mkpath(profile("Mill") + "/empty");
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("mill.hnprof"));
    // The target already exists with other content, so the export has to replace it and not fail
    // or append.
    makeFile(archive, "an older archive");
    profileops::exportProfile(QStringLiteral("Mill"), archive);
    EXPECT_TRUE(Archiver::checkArchive(archive)) << "the old file is replaced by a complete archive";
    // Hidden files are included so that a temporary file left beside the archive would be noticed.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mill.hnprof"});
    // The name comes from inside the archive: the file is called mill.hnprof, the stored name is
    // "Mill".
    EXPECT_EQ(profileops::archiveProfileName(archive), QStringLiteral("Mill"));

    // The stored name is taken: importing under it is refused, under another name it works.
    EXPECT_TRUE(errorOf([&] { profileops::importProfile(archive, QString()); }).contains("exists"));
    // The second argument overrides the stored name; an empty one, as in the call above, means the
    // stored name is used.
    profileops::importProfile(archive, QStringLiteral("Mill_copy"));
    EXPECT_EQ(listTree(profile("Mill_copy")), listTree(profile("Mill")));
    // Paths are relative to the profile folder, and neither config.xml nor Beta.txt counts as a
    // script.
    EXPECT_EQ(profileops::scriptFiles(profile("Mill_copy")), QStringList{"scripts/m6.py"});

    // Frees the stored name, so the import that was refused before now goes through. The original
    // is gone by then, and the result is compared with the copy.
    profileops::deleteProfile(QStringLiteral("Mill"));
    profileops::importProfile(archive, QString());
    EXPECT_EQ(listTree(profile("Mill")), listTree(profile("Mill_copy")));
}

TEST_F(ProfileOpsTest, AHostileArchiveWritesNothingOutsideTheProfilesFolder)
{
    QTemporaryDir work;
    // Taken before any import. The archives are written to a separate temporary folder, so they do
    // not change this list.
    const QStringList before = outside();
    const struct
    {
        const char *label;
        // The index that goes into the archive. Each one describes a single file of one byte from
        // offset 0, which matches the data "x" passed to makeArchive, so the names are what sets
        // the cases apart.
        QByteArray index;
        // The name to import under; empty takes the stored one. Only the last case uses it, with a
        // harmless index and a name that leads out of the folder.
        const char *newName;
    } cases[] = {
            {"stored name up a level",
             "<dir name=\"..\" crc=\"%CRC%\"><file name=\"e\" startByte=\"0\" size=\"1\"/></dir>", ""},
            {"file up a level",
             "<dir name=\"P\" crc=\"%CRC%\"><file name=\"../../evil\" startByte=\"0\" size=\"1\"/></dir>", ""},
            {"absolute file",
             "<dir name=\"P\" crc=\"%CRC%\"><file name=\"/tmp/evil\" startByte=\"0\" size=\"1\"/></dir>", ""},
            {"folder up a level",
             "<dir name=\"P\" crc=\"%CRC%\"><dir name=\"../x\"><file name=\"e\" startByte=\"0\" "
             "size=\"1\"/></dir></dir>",
             ""},
            {"absolute stored name",
             "<dir name=\"/abs\" crc=\"%CRC%\"><file name=\"e\" startByte=\"0\" size=\"1\"/></dir>", ""},
            {"hostile new name", "<dir name=\"P\" crc=\"%CRC%\"><file name=\"e\" startByte=\"0\" size=\"1\"/></dir>",
             "../out"},
    };
    for (const auto &c : cases) {
        // The label doubles as the file name, with blanks replaced: "file up a level" becomes
        // file_up_a_level.
        const QString path = work.filePath(QString::fromLatin1(c.label).replace(' ', '_'));
        ASSERT_TRUE(testutil::writeFile(path, makeArchive(c.index, "x")));
        EXPECT_NE(errorOf([&] { profileops::importProfile(path, QString::fromLatin1(c.newName)); }),
                  QStringLiteral("<no exception>"))
                << c.label;
        EXPECT_EQ(outside(), before) << c.label;
        // This path lies outside the data root, where the comparison above cannot see it, so it is
        // looked up by itself.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil"))) << c.label;
        EXPECT_TRUE(profileops::listProfiles().isEmpty()) << c.label << ": a failed unpack leaves no folder";
    }
}

} // namespace

// A profile whose config.xml is there in a form that cannot be read is listed (the dialog names
// the reason), and its state says why without opening it: a pipe would wait for a writer. Names
// that leave the profiles folder are never looked at.
TEST_F(ProfileOpsTest, ProfilesWithAConfigurationThatCannotBeReadAreListedWithItsState)
{
    using S = boundedfile::Status;
    // Makes the profile folder and returns the path for its config.xml without creating anything
    // there, so each case can put a file, pipe, link or folder in that place. Calling it twice for
    // one name does no harm.
    const auto config = [this](const char *name) {
        QDir().mkpath(profile(QString::fromLatin1(name)));
        return profile(QString::fromLatin1(name)) + QStringLiteral("/config.xml");
    };
    makeFile(config("Good"), "<Engine/>\n");
    ASSERT_EQ(mkfifo(QFile::encodeName(config("Fifo")).constData(), 0600), 0);
    // The link is followed to its target: a device is not a regular file, so the state is
    // NotRegular although the link itself can be resolved.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), config("Zero")));
    ASSERT_TRUE(QDir().mkpath(config("Folder")));
    // The target is never created. The link is still an entry in the folder, which matters for the
    // listing below.
    ASSERT_TRUE(QFile::link(profile(QStringLiteral("nowhere")), config("Dangling")));
    makeFile(config("Locked"), "<Engine/>\n");
    ASSERT_TRUE(QFile::setPermissions(config("Locked"), QFileDevice::WriteOwner));
    {
        // The block closes the file before its state is asked for.
        QFile big(config("Big"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that is too large; "Limit" below has
        // exactly the limit and is still Ok. Resizing sets the size without writing that much
        // data.
        ASSERT_TRUE(big.resize(boundedfile::kMaxConfigFileBytes + 1));
    }
    makeFile(config("Limit"), QByteArray());
    ASSERT_TRUE(QFile(config("Limit")).resize(boundedfile::kMaxConfigFileBytes));
    QDir().mkpath(profile(QStringLiteral("NoConfig")));

    // "NoConfig" is absent, as its folder has no config.xml entry at all. "Dangling" is listed
    // because its link exists, though both have the state Missing.
    EXPECT_EQ(profileops::listProfiles(),
              (QStringList{"Big", "Dangling", "Fifo", "Folder", "Good", "Limit", "Locked", "Zero"}));
    const struct
    {
        const char *name;
        S state;
    } cases[] = {
            {"Good", S::Ok},           {"Limit", S::Ok},
            {"Fifo", S::NotRegular},   {"Zero", S::NotRegular},
            {"Folder", S::NotRegular}, {"Dangling", S::Missing},
            {"Big", S::TooLarge},      {"NoConfig", S::Missing},
            {"..", S::Missing},        {"../profiles", S::Missing},
            {"", S::Missing},
    };
    // The last three names would resolve to the data root or the profiles folder; they get
    // Missing, the same answer as a profile without a configuration.
    for (const auto &c : cases)
        EXPECT_EQ(profileops::configFileState(QString::fromLatin1(c.name)), c.state) << c.name;
    // Without the permission to read (the administrator reads everything).
    if (geteuid() != 0) {
        // "Locked" is kept out of the table because its state depends on who runs the test: only a
        // user bound by file permissions gets OpenFailed.
        EXPECT_EQ(profileops::configFileState(QStringLiteral("Locked")), S::OpenFailed);
    }
}
