/*
 * Exercises ConfigList's read, write and toXml against real files in temporary folders, and the
 * cipher functions that guard flagged sections. A typical test builds a tree with add, writes it,
 * compares the raw bytes, then reads the file into a second tree and compares dump texts. Failure
 * tests start from a tree or file with known content, so they can tell what a refused read or save
 * leaves behind. The cipher key comes from a process-wide environment variable, so tests that
 * depend on a particular key set or clear it through ScopedEnv before the first cipher call.
 */
#include "config/configfile.h"
#include "config/configlist.h"
#include "config/textexception.h"

#include "support/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line per node: depth, name, value in brackets and an E for the encrypted flag.
void dumpInto(const ConfigList *node, int depth, QString &out)
{
    // At depth 2 a node defaultFro with value 100 gives "..defaultFro[100]". The brackets keep
    // leading and trailing spaces of a value visible in a comparison.
    out += QString(depth, QLatin1Char('.')) + node->getName() + QLatin1Char('[') + node->getValue() + QLatin1Char(']')
           + (node->isEncrypted() ? QStringLiteral(" E") : QString()) + QLatin1Char('\n');
    // Children follow their parent in index order, so comparing two dumps also compares the order
    // of siblings.
    for (int i = 0; i < node->childCount(); ++i)
        dumpInto(node->getChild(i), depth + 1, out);
}

// The starting node has depth 0 and so no dots. Its own name and value are part of the text, and
// every line, the last one too, ends in a newline.
QString dump(const ConfigList *node)
{
    QString out;
    dumpInto(node, 0, out);
    return out;
}

// The parent owns the new node and frees it with the tree, so the returned pointer is good only as
// long as the parent lives. The name is normalised on construction: "jog +" is stored as
// "jog_plus".
ConfigList *add(ConfigList *parent, const QString &name, const QString &value = QString())
{
    auto *node = new ConfigList(name, value);
    parent->addChild(node);
    return node;
}

// A file of tests/config/fixtures. __FILE__ is relative to the build folder when the compiler
// ran through ccache with a base folder; the programs live in that folder's "bin".
QString fixturePath(const QString &name)
{
    QString source = QString::fromUtf8(__FILE__);
    // With the program in /build/bin, a relative tests/config/x.cpp becomes
    // /build/bin/../tests/config/x.cpp. This needs a QCoreApplication to exist, since
    // applicationDirPath depends on it.
    if (QFileInfo(source).isRelative())
        source = QCoreApplication::applicationDirPath() + QStringLiteral("/../") + source;
    return QFileInfo(source).absolutePath() + QStringLiteral("/fixtures/") + name;
}

// Returns the bytes on disk after the read, not before it, so a caller that compares them with
// what it wrote proves that reading left the file alone. The read's own result goes to ok when one
// is given.
QByteArray readBack(const QString &path, ConfigList &into, bool *ok = nullptr)
{
    const bool result = into.read(path);
    if (ok)
        *ok = result;
    return testutil::readFile(path);
}

// Sets (or clears, with an empty value) an environment variable for one scope.
class ScopedEnv
{
public:
    // Only the pointer to the name is kept, so the name must outlive the object; a string constant
    // does.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        // Whether the variable existed is recorded apart from its value, because qgetenv gives an
        // empty array both for an unset variable and for one set to nothing.
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restoring in the destructor also covers an ASSERT that leaves the test early, so a changed
    // key does not leak into the tests that follow in the same process.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had = false;
};

// 32 characters, the one key length the cipher functions accept, and all printable, so it passes
// through an environment variable unchanged.
const QByteArray otherKey("0123456789abcdef0123456789ABCDEF");

} // namespace

// Pins the file form byte by byte, then shows which parts of a tree do not survive the trip:
// original spellings of names, children beside a value, and values of spaces only.
TEST(ConfigFile, WritesExactTextFormAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));

    ConfigList root(QStringLiteral("Engine"));
    ConfigList *conf = add(&root, QStringLiteral("configuration"));
    add(conf, QStringLiteral("defaultFro"), QStringLiteral("100"));
    add(conf, QStringLiteral("empty"));
    add(conf, QStringLiteral("jog +"), QStringLiteral("1"));
    // Spaces around a value that has other text are data and must come back exactly.
    add(conf, QStringLiteral("x-y"), QStringLiteral(" padded value "));
    add(conf, QStringLiteral("escaped"), QStringLiteral("a<b & \"c\" ]]> d"));
    // A node with a value is written as a leaf. Its children are dropped, so "hidden" must appear
    // neither in the file nor in the loaded tree.
    ConfigList *both = add(conf, QStringLiteral("both"), QStringLiteral("7"));
    add(both, QStringLiteral("hidden"), QStringLiteral("never written"));
    // A value of white space only does not count as a value, so here the children are written and
    // the three spaces are lost. Without children, as in spacesOnly below, the node becomes an
    // empty element.
    ConfigList *blank = add(&root, QStringLiteral("blank"), QStringLiteral("   "));
    add(blank, QStringLiteral("inner"), QStringLiteral("ü"));
    add(&root, QStringLiteral("spacesOnly"), QStringLiteral("  "));

    ASSERT_TRUE(root.write(path));
    // One space of indent per level, no XML declaration, UTF-8 bytes for "ü" and a newline at the
    // end. Quotes stay as they are in text.
    const QByteArray expected = "<Engine>\n"
                                " <configuration>\n"
                                "  <defaultFro>100</defaultFro>\n"
                                "  <empty/>\n"
                                "  <jog_plus>1</jog_plus>\n"
                                "  <xminusy> padded value </xminusy>\n"
                                "  <escaped>a&lt;b &amp; \"c\" ]]&gt; d</escaped>\n"
                                "  <both>7</both>\n"
                                " </configuration>\n"
                                " <blank>\n"
                                "  <inner>\xc3\xbc</inner>\n"
                                " </blank>\n"
                                " <spacesOnly/>\n"
                                "</Engine>\n";
    EXPECT_EQ(testutil::readFile(path), expected);

    // The name differs from the file's root element on purpose: read fills in the children but
    // leaves the receiving node's name as it was.
    ConfigList loaded(QStringLiteral("keptName"));
    ASSERT_TRUE(loaded.read(path));
    EXPECT_EQ(loaded.getName(), QStringLiteral("keptName"));
    EXPECT_EQ(dump(&loaded), QStringLiteral("keptName[]\n"
                                            ".configuration[]\n"
                                            "..defaultFro[100]\n"
                                            "..empty[]\n"
                                            "..jog_plus[1]\n"
                                            "..xminusy[ padded value ]\n"
                                            "..escaped[a<b & \"c\" ]]> d]\n"
                                            "..both[7]\n"
                                            ".blank[]\n"
                                            "..inner[ü]\n"
                                            ".spacesOnly[]\n"));

    // Writing again (cursors reset) gives the same bytes.
    ASSERT_TRUE(root.write(path));
    EXPECT_EQ(testutil::readFile(path), expected);
}

TEST(ConfigFile, RootOnlyFormsAndRootFlagHasNoEffect)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.xml"));

    ConfigList bare(QStringLiteral("Engine"));
    // The flag works only on nodes below the root. Here the root is flagged and the file still
    // shows a plain element without the attribute.
    bare.setEncrypted(true);
    ASSERT_TRUE(bare.write(path));
    EXPECT_EQ(testutil::readFile(path), QByteArray("<Engine/>\n"));

    ConfigList valued(QStringLiteral("Engine"), QStringLiteral("v"));
    // The rule that a value hides the children holds for the root too, so this child is not in the
    // file and the loaded tree has none.
    add(&valued, QStringLiteral("child"), QStringLiteral("1"));
    ASSERT_TRUE(valued.write(path));
    EXPECT_EQ(testutil::readFile(path), QByteArray("<Engine>v</Engine>\n"));

    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    EXPECT_EQ(loaded.getValue(), QStringLiteral("v"));
    EXPECT_EQ(loaded.childCount(), 0);
}

TEST(ConfigFile, EncipheredSectionRoundTripsWithNestedSections)
{
    // Clearing the variable selects the built-in key, whatever the environment of the test run
    // holds.
    ScopedEnv env(configCipherKeyVariable, QByteArray());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));

    ConfigList root(QStringLiteral("Engine"));
    add(&root, QStringLiteral("before"), QStringLiteral("1"));
    ConfigList *secret = add(&root, QStringLiteral("PasswordsManager"));
    secret->setEncrypted(true);
    add(secret, QStringLiteral("configPassword"), QStringLiteral("p&ss <ü>"));
    ConfigList *nested = add(secret, QStringLiteral("inner"));
    nested->setEncrypted(true);
    add(nested, QStringLiteral("deep"), QStringLiteral("x"));
    add(&root, QStringLiteral("after"), QStringLiteral("2"));
    // Taken while both flags are set, so this text carries the " E" marks that a loaded tree
    // lacks.
    const QString before = dump(&root);

    ASSERT_TRUE(root.write(path));
    const QList<QByteArray> lines = testutil::readFile(path).split('\n');
    // Five lines of XML plus the empty piece that split gives after the final newline. The whole
    // section, nested one included, takes a single line.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QByteArray(" <before>1</before>"));
    const QByteArray prefix(" <PasswordsManager encrypted=\"true\">");
    const QByteArray suffix("</PasswordsManager>");
    ASSERT_TRUE(lines[2].startsWith(prefix)) << lines[2].constData();
    ASSERT_TRUE(lines[2].endsWith(suffix));
    // Cuts out what stands between the opening and closing tag, which is the enciphered text
    // alone.
    const QByteArray text = lines[2].mid(prefix.size(), lines[2].size() - prefix.size() - suffix.size());
    EXPECT_EQ(QByteArray::fromBase64(text).toBase64(), text); // plain Base64, no line breaks
    EXPECT_FALSE(text.contains("configPassword"));

    // The enciphered text is the section's own file form, with the nested section enciphered again.
    const QString section = decipherConfigSection(QString::fromLatin1(text), configCipherKey());
    const QStringList sectionLines = section.split(QLatin1Char('\n'));
    // Again one more than the lines: opening tag, configPassword, inner, closing tag and the empty
    // piece after the last newline.
    ASSERT_EQ(sectionLines.size(), 5) << section.toStdString();
    EXPECT_EQ(sectionLines[0], QStringLiteral("<PasswordsManager>"));
    // The ">" stays bare here, whereas the first test expects "&gt;" after "]]", where XML does
    // not allow the bare sign in text.
    EXPECT_EQ(sectionLines[1], QStringLiteral(" <configPassword>p&amp;ss &lt;ü></configPassword>"));
    EXPECT_TRUE(sectionLines[2].startsWith(QStringLiteral(" <inner encrypted=\"true\">")));

    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    // The loaded nodes carry no flags, so the source tree's flags are cleared first; otherwise the
    // dumps would differ by " E" even with equal content.
    secret->setEncrypted(false);
    nested->setEncrypted(false);
    EXPECT_EQ(dump(&loaded), dump(&root));
    EXPECT_NE(dump(&loaded), before); // the flags are not read back
}

// The section below was enciphered by tests/config/fixtures/encipher_config_section.py (Python's
// 'cryptography' package) with the default key, from the text
// "<PasswordsManager>\n <configPassword>s3cr&amp;t ü</configPassword>\n <editorPassword/>\n</PasswordsManager>\n".
TEST(ConfigFile, ReadsSectionEncipheredByIndependentScript)
{
    ScopedEnv env(configCipherKeyVariable, QByteArray());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    // The adjacent literals join into one text, so the Base64 inside the element has no break in
    // it.
    const QByteArray file
            = "<Engine>\n"
              " <a>1</a>\n"
              " <PasswordsManager encrypted=\"true\">"
              "P9OlFljKsXrqYEhJuhC5Q/zBYYlOF98266/bp3c1HLy5xDU983Kg4tWa5GmFAWKwmim2jdSQd0XBADO1Mk8vNA1vNHnmGCsEua5uYZnF"
              "pmVqZ+l18/61aB+5BZvd5uvP2bRHtxgmUdYXITkfr4GbY7owPwQ6/G/K1HGc6bVIuafmiRh5n8hJURRCL3YjiKdJ"
              "</PasswordsManager>\n"
              "</Engine>\n";
    ASSERT_TRUE(testutil::writeFile(path, file));

    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    EXPECT_EQ(dump(&loaded), QStringLiteral("Engine[]\n"
                                            ".a[1]\n"
                                            ".PasswordsManager[]\n"
                                            "..configPassword[s3cr&t ü]\n"
                                            "..editorPassword[]\n"));
}

// Runs the independent script live on a section this program wrote, both ways round.
TEST(ConfigFile, IndependentScriptAgreesWithWriter)
{
    ScopedEnv env(configCipherKeyVariable, QByteArray());
    const QString script = fixturePath(QStringLiteral("encipher_config_section.py"));
    ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
    QProcess probe;
    probe.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import cryptography")});
    // A missing python3, a run over 20 seconds and a failed import all end in a skip, so the test
    // fails only on a real disagreement and not for want of the tool.
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 with the 'cryptography' package is not available";

    // A short and a longer section, the latter with non-ASCII text.
    for (const QString &value : {QStringLiteral("x"), QStringLiteral("four words of text ü")}) {
        // The section is written as the root of its own file because that file form is exactly the
        // text that gets enciphered.
        ConfigList section(QStringLiteral("Secret"));
        add(&section, QStringLiteral("v"), value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.xml"));
        ASSERT_TRUE(section.write(path));
        const QByteArray xml = testutil::readFile(path);

        QProcess py;
        py.start(QStringLiteral("python3"), {script});
        ASSERT_TRUE(py.waitForStarted(20000));
        py.write(xml);
        // Closing the channel gives the script its end of input; a script that reads to the end
        // would otherwise wait until the timeout.
        py.closeWriteChannel();
        ASSERT_TRUE(py.waitForFinished(20000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        const QString byScript = QString::fromLatin1(py.readAllStandardOutput());

        // Equality of the two texts is possible only because enciphering is deterministic: the
        // same text and key give the same result each time.
        EXPECT_EQ(byScript, encipherConfigSection(QString::fromUtf8(xml), configCipherKey()));
        // The two files are 29 and 49 bytes long, neither a multiple of the 16-byte block, so
        // equality also shows that no fill bytes remain in the deciphered text.
        EXPECT_EQ(decipherConfigSection(byScript, configCipherKey()), QString::fromUtf8(xml));
    }
}

TEST(ConfigFile, CipherKnownAnswerPaddingAndKeyLength)
{
    // AES-256 of one block with a zero IV is the plain block cipher (NIST SP 800-38A, F.1.5).
    const QByteArray key = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    // Exactly one 16-byte block, so no padding takes part and the result can be compared with the
    // published one.
    const QByteArray block = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a");
    EXPECT_EQ(aesEncrypt(block, key).toHex(), QByteArray("f3eed1bdb5d2a03c064b5a7e3db181f8"));
    EXPECT_EQ(aesDecrypt(QByteArray::fromHex("f3eed1bdb5d2a03c064b5a7e3db181f8"), key), block);

    // The output is the input size rounded up to a multiple of 16: 17 bytes give 32. A full block
    // gets no extra one (16 stays 16) and empty input stays empty.
    const struct
    {
        int in;
        int out;
    } sizes[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}};
    for (const auto &s : sizes) {
        const QByteArray plain(s.in, 'A');
        const QByteArray cipher = aesEncrypt(plain, key);
        EXPECT_EQ(cipher.size(), s.out) << s.in;
        QByteArray back = aesDecrypt(cipher, key);
        // Decryption does not strip the fill, as the original length is not stored. One byte in
        // comes back as that byte and 15 zero bytes, so a caller has to deal with the tail itself.
        EXPECT_EQ(back.size(), s.out);
        EXPECT_EQ(back.left(s.in), plain);
        EXPECT_EQ(back.mid(s.in), QByteArray(s.out - s.in, '\0'));
    }

    // No key at all, and one byte to either side of the required 32.
    for (int len : {0, 31, 33}) {
        const QByteArray bad(len, 'k');
        for (int which = 0; which < 2; ++which) {
            try {
                which == 0 ? aesEncrypt(block, bad) : aesDecrypt(block, bad);
                // Reached only when the call did not throw; the macro records the failure and lets
                // the other lengths run.
                ADD_FAILURE() << "key of " << len << " bytes accepted";
            } catch (const TextException &e) {
                // Only the end of the message is compared, which leaves the text before the colon
                // free to change.
                EXPECT_TRUE(e.text().endsWith(QStringLiteral(": AES key length != 32"))) << e.text().toStdString();
            }
        }
    }
    // 17 bytes are not a whole number of blocks. The key is valid here, so the exception can only
    // come from the data's size.
    EXPECT_THROW(aesDecrypt(QByteArray(17, 'x'), key), TextException);
    EXPECT_EQ(configCipherKey().size(), 32);
}

TEST(ConfigFile, UndecipherableSectionsAreSkippedAndTheRestLoads)
{
    ScopedEnv env(configCipherKeyVariable, QByteArray());
    // Three sections that get past different stages: one under a foreign key, one that deciphers
    // properly but is not well-formed XML, and one that is good.
    const QString wrongKeySection = encipherConfigSection(QStringLiteral("<w>1</w>"), otherKey);
    const QString notXmlSection = encipherConfigSection(QStringLiteral("<unclosed>"), configCipherKey());
    const QString good = encipherConfigSection(QStringLiteral("<ok><v>1</v></ok>"), configCipherKey());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    // bad1 is not Base64. bad2 is, but its four characters stand for 3 bytes, less than one cipher
    // block. The element with encrypted="false" must be read as ordinary XML.
    const QString file = QStringLiteral("<Engine>\n <a>1</a>\n <bad1 encrypted=\"true\">not base64 at all!</bad1>\n"
                                        " <bad2 encrypted=\"true\">QUJD</bad2>\n"
                                        " <bad3 encrypted=\"true\">%1</bad3>\n <bad4 encrypted=\"true\">%2</bad4>\n"
                                        " <ok encrypted=\"true\">%3</ok>\n"
                                        " <plain encrypted=\"false\"><v>2</v></plain>\n <b>2</b>\n</Engine>\n")
                                 .arg(wrongKeySection, notXmlSection, good);
    ASSERT_TRUE(testutil::writeFile(path, file.toUtf8()));

    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    // A section that cannot be read leaves no node behind, not even an empty one, and does not
    // make the read fail. The others keep their file order.
    EXPECT_EQ(dump(&loaded), QStringLiteral("Engine[]\n.a[1]\n.ok[]\n..v[1]\n.plain[]\n..v[2]\n.b[2]\n"));
}

TEST(ConfigFile, ConfiguredKeyReplacesDefaultAndBadKeyFailsTheSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ConfigList root(QStringLiteral("Engine"));
    ConfigList *secret = add(&root, QStringLiteral("PasswordsManager"));
    secret->setEncrypted(true);
    add(secret, QStringLiteral("configPassword"), QStringLiteral("pw"));

    {
        // The file written in this scope stays on disk for the two scopes below, so their order
        // matters.
        ScopedEnv env(configCipherKeyVariable, otherKey);
        EXPECT_EQ(configCipherKey(), otherKey);
        ASSERT_TRUE(root.write(path));
        ConfigList loaded(QStringLiteral("Engine"));
        ASSERT_TRUE(loaded.read(path));
        EXPECT_EQ(dump(&loaded), QStringLiteral("Engine[]\n.PasswordsManager[]\n..configPassword[pw]\n"));
    }
    {
        ScopedEnv env(configCipherKeyVariable, QByteArray());
        ConfigList loaded(QStringLiteral("Engine"));
        ASSERT_TRUE(loaded.read(path));
        // The read itself succeeds; only the section is missing. A caller can't tell from the
        // result alone that something was skipped.
        EXPECT_EQ(loaded.childCount(), 0); // enciphered under another key: not readable
    }
    {
        // Read before the attempt, so the comparison shows that a key of the wrong length fails
        // the save before the existing file is replaced.
        const QByteArray before = testutil::readFile(path);
        ScopedEnv env(configCipherKeyVariable, QByteArray("too short"));
        EXPECT_FALSE(root.write(path));
        EXPECT_EQ(testutil::readFile(path), before);
        // The text form reports the failure as its result; no exception leaves it.
        QString error;
        // A null string marks the failure, and the reason goes to the error argument.
        EXPECT_TRUE(root.toXml(&error).isNull());
        EXPECT_TRUE(error.endsWith(QStringLiteral(": AES key length != 32"))) << error.toStdString();
    }
}

TEST(ConfigFile, LegacyKeysAndValuesAreRenamedAtAnyDepth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    // For arcOk both name and value are translated: true becomes digital, false becomes off, and
    // an unknown value such as "maybe" is kept. THCArcOn changes its name only. The match is
    // case-sensitive, so arcok passes through.
    ASSERT_TRUE(testutil::writeFile(path, "<Engine>\n"
                                          " <arcOk>true</arcOk>\n"
                                          " <thc>\n"
                                          "  <arcOk>false</arcOk>\n"
                                          "  <arcOk>maybe</arcOk>\n"
                                          "  <THCArcOn>true</THCArcOn>\n"
                                          "  <arcok>true</arcok>\n"
                                          "  <other>true</other>\n"
                                          " </thc>\n"
                                          "</Engine>\n"));
    ConfigList loaded(QStringLiteral("Engine"));
    ASSERT_TRUE(loaded.read(path));
    EXPECT_EQ(dump(&loaded), QStringLiteral("Engine[]\n"
                                            ".THCTorchOnMode[digital]\n"
                                            ".thc[]\n"
                                            "..THCTorchOnMode[off]\n"
                                            "..THCTorchOnMode[maybe]\n"
                                            "..THCTorchOnDigital[true]\n"
                                            "..arcok[true]\n"
                                            "..other[true]\n"));
}

TEST(ConfigFile, ReaderToleratesForeignRootCdataAndComments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.xml"));
    // The root element's name is not checked, and the comment and the processing instruction
    // produce no nodes. The CDATA text arrives as written, "<" included.
    ASSERT_TRUE(
            testutil::writeFile(path, "<Settings><!-- note --><a><![CDATA[x<y]]></a><?pi data?><b>1</b></Settings>"));
    ConfigList loaded(QStringLiteral("Engine"));
    // Reading replaces the children instead of adding to them, so this node must be gone
    // afterwards.
    add(&loaded, QStringLiteral("stale"), QStringLiteral("1"));
    ASSERT_TRUE(loaded.read(path));
    EXPECT_EQ(dump(&loaded), QStringLiteral("Engine[]\n.a[x<y]\n.b[1]\n"));
}

// A damaged or missing profile file is a failed read and is never touched by reading.
TEST(ConfigFile, MissingEmptyOrDamagedFileFailsAndStaysAsItWas)
{
    QTemporaryDir dir;
    // The truncated case holds a complete element before the cut. It must not be kept, as a partly
    // loaded tree would look like a valid one.
    const struct
    {
        const char *name;
        const char *content;
    } cases[] = {
            {"empty", ""},
            {"blank", "  \n"},
            {"text", "not xml at all"},
            {"truncated", "<Engine>\n <a>1</a>\n <b>"},
            {"commentOnly", "<!-- nothing -->"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
        ASSERT_TRUE(testutil::writeFile(path, c.content));
        ConfigList loaded(QStringLiteral("Engine"));
        add(&loaded, QStringLiteral("stale"));
        // Starts as true so that the false checked below must have come from the read.
        bool ok = true;
        EXPECT_EQ(readBack(path, loaded, &ok), QByteArray(c.content)) << c.name;
        EXPECT_FALSE(ok) << c.name;
        // Even a failed read empties the tree. The caller must look at the result before using or
        // saving the tree, or it would take an empty configuration for the file's content.
        EXPECT_EQ(loaded.childCount(), 0) << c.name;
    }

    ConfigList loaded(QStringLiteral("Engine"));
    add(&loaded, QStringLiteral("stale"));
    EXPECT_FALSE(loaded.read(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_EQ(loaded.childCount(), 0);
    // A failed read must not leave a new empty file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_FALSE(loaded.read(dir.path())); // a folder is not a file
}

// A tree that would give a file that no longer loads is not saved; the old file stays.
TEST(ConfigFile, TreeThatWouldNotReadBackIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    ASSERT_TRUE(testutil::writeFile(path, "<Engine>\n <a>1</a>\n</Engine>\n"));

    ConfigList badChild(QStringLiteral("Engine"));
    // An XML name may not begin with a digit, and normalising changes only spaces and signs, so
    // this name reaches the writer as it is.
    add(&badChild, QStringLiteral("1st"), QStringLiteral("x"));
    EXPECT_FALSE(badChild.write(path));

    ConfigList badSection(QStringLiteral("Engine"));
    ConfigList *secret = add(&badSection, QStringLiteral("PasswordsManager"));
    secret->setEncrypted(true);
    // Once enciphered, the broken name would be hidden inside an outer file that parses well, so
    // the section's own text has to be checked as well.
    add(secret, QStringLiteral("<>"), QStringLiteral("x"));
    EXPECT_FALSE(badSection.write(path));

    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    ConfigList unnamed{QString()};
    EXPECT_FALSE(unnamed.write(path));

    // A value holding a NUL character would give a file that no longer loads.
    ConfigList nul(QStringLiteral("Engine"));
    add(&nul, QStringLiteral("b"), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
    EXPECT_FALSE(nul.write(path));

    // One check after all four attempts is enough, since any of them that touched the file would
    // show here.
    EXPECT_EQ(testutil::readFile(path), QByteArray("<Engine>\n <a>1</a>\n</Engine>\n"));
}

// The parser lets a NUL through into a value when the file starts with one; such a file is no
// XML document and is refused with its reason, so no save writes that NUL into a file that would
// not load again.
TEST(ConfigFile, AFileHoldingANulByteIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    // The lengths are given because the literals hold a NUL: without them the array would end
    // there, which for the first one means no bytes at all. They count the NUL but not the
    // literal's own terminator.
    const QByteArray files[] = {
            QByteArray("\0<?xml version=\"1.0\"?>\n<config><b>&#00;</b></config>", 52),
            QByteArray("<Engine>\n <a>1\0</a>\n</Engine>\n", 30),
    };
    for (const QByteArray &bytes : files) {
        ASSERT_TRUE(testutil::writeFile(path, bytes));
        ConfigList tree(QStringLiteral("Engine"), QString());
        QString refusal;
        EXPECT_FALSE(tree.read(path, &refusal)) << bytes.toHex().constData();
        EXPECT_TRUE(refusal.contains(QStringLiteral("NUL byte"))) << refusal.toStdString();
        EXPECT_EQ(tree.childCount(), 0);
    }
}

TEST(ConfigFile, WriteIntoMissingFolderFailsWithoutCreatingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/config.xml"));
    ConfigList root(QStringLiteral("Engine"));
    EXPECT_FALSE(root.write(path));
    // Checks the topmost missing folder, which would exist if even part of the path had been
    // created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    EXPECT_FALSE(root.write(dir.path())); // the target is a folder
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

namespace {

// nestedXml(2) gives "<a><a>1</a></a>". The inner text adds no level unless it holds elements
// itself.
QByteArray nestedXml(int levels, const QByteArray &inner = "1")
{
    return QByteArray("<a>").repeated(levels) + inner + QByteArray("</a>").repeated(levels);
}

// A Qt message handler is a plain function pointer and cannot capture, so the collected messages
// have to live outside the test.
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logged << text;
}

} // namespace

TEST(ConfigFile, DeeplyNestedFilesAreRefusedWithAClearError)
{
    // The DOM parser and the node loader recurse per level: a file nested deeper than 256
    // levels, in plain text or inside an enciphered section, is refused before either runs.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    const QByteArray key = configCipherKey();
    // The deciphered root takes the place of the <s> element instead of sitting below it. With
    // outer 200 and inner 57 that makes 199 + 57 = 256 levels, just allowed; inner 58 makes 257.
    auto section = [&](int outer, int inner) {
        const QString cipher = encipherConfigSection(QString::fromUtf8(nestedXml(inner)), key);
        return nestedXml(outer - 1, "<s encrypted=\"true\">" + cipher.toUtf8() + "</s>");
    };
    // Pairs on both sides of the limit pin it exactly. The document with entity declarations is
    // shallow as written, but expanding an entity can add elements that the visible nesting does
    // not show, so it is refused too.
    const struct
    {
        const char *label;
        QByteArray text;
        bool reads;
    } cases[] = {
            {"256 levels", nestedXml(256), true},
            {"257 levels", nestedXml(257), false},
            {"20000 levels", nestedXml(20000), false},
            {"section reaching 256", section(200, 57), true},
            {"section reaching 257", section(200, 58), false},
            {"section of 20000 levels", section(2, 20000), false},
            {"entity declarations", "<!DOCTYPE a [<!ENTITY e \"<b><b/></b>\">]><a>&e;</a>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(testutil::writeFile(path, c.text));
        ConfigList tree(QStringLiteral("Engine"), QString());
        tree.addChild(new ConfigList(QStringLiteral("old"), QStringLiteral("1")));
        g_logged.clear();
        // The handler is swapped only around the read and put back before the checks, so messages
        // from elsewhere in the test are not collected.
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        const bool ok = tree.read(path);
        qInstallMessageHandler(previous);
        EXPECT_EQ(ok, c.reads);
        if (c.reads) {
            EXPECT_EQ(tree.childCount(), 1);
        } else {
            EXPECT_EQ(tree.childCount(), 0);
            // Exactly one message: the refusal must be logged, and not once per level or stage.
            EXPECT_EQ(g_logged.filter(QStringLiteral("refused")).size(), 1)
                    << g_logged.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// What is no plausible configuration file is refused before a byte is parsed, with the reason
// for the operator: a gigabyte of comment or zero bytes, a device, a pipe (which would keep the
// reading thread waiting for a writer), a folder.
TEST(ConfigFile, FilesThatAreNoPlausibleConfigurationAreRefusedUnread)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.xml"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("<Engine><!-- "), 13);
        // 2^30 bytes, 16 times the 64 MB limit. The comment opened above is never closed, so a
        // parser would have to go through all of it.
        ASSERT_TRUE(f.resize(qint64(1) << 30)); // a gigabyte, sparse
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    // Nobody opens the writing end, so a plain open for reading would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notRegular = QStringLiteral("It is not a regular file (a folder, a device or a pipe).");
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
            {huge, QStringLiteral("It is larger than the limit of 64 MB.")},
            {QStringLiteral("/dev/zero"), notRegular},
            {fifo, notRegular},
            {dir.path(), notRegular},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ConfigList tree(QStringLiteral("Engine"), QString());
        tree.addChild(new ConfigList(QStringLiteral("old"), QStringLiteral("1")));
        QString refusal = QStringLiteral("stale");
        // Runs on a pool thread so that a blocked read fails the test instead of hanging it. The
        // lambda holds references to tree and refusal, which must therefore live until the read
        // has ended.
        QFuture<bool> reading = QtConcurrent::run([&] { return tree.read(c.path, &refusal); });
        QDeadlineTimer bound(20000);
        while (!reading.isFinished() && !bound.hasExpired())
            QThread::msleep(5);
        const bool inTime = reading.isFinished();
        if (!inTime) { // a writer lets a reader that waits on the pipe go, so the test ends
            // O_NONBLOCK keeps this open from waiting in turn. With no reader on the pipe it fails
            // and returns a negative value, hence the check before closing.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_TRUE(inTime);
        // result() waits for the read to finish, so the checks on tree and refusal below do not
        // race with the pool thread.
        EXPECT_FALSE(reading.result());
        EXPECT_EQ(tree.childCount(), 0);
        EXPECT_EQ(refusal, QDir::toNativeSeparators(c.path) + QStringLiteral(": ") + c.reason);
    }
    // A file that is only damaged is no refusal: its reason stays in the log.
    const QString damaged = dir.filePath(QStringLiteral("damaged.xml"));
    ASSERT_TRUE(testutil::writeFile(damaged, "<Engine><a>"));
    ConfigList tree(QStringLiteral("Engine"), QString());
    QString refusal = QStringLiteral("stale");
    EXPECT_FALSE(tree.read(damaged, &refusal));
    // The old text is cleared although the read fails. An empty reason beside a false result is
    // how a caller tells a damaged file from a refused one.
    EXPECT_TRUE(refusal.isEmpty());
}
