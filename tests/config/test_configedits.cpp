// The changes between two configuration trees, made again in a third (config/configedits.h).
#include "config/configedits.h"
#include "config/configlist.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A tree from its file form.
std::unique_ptr<ConfigList> configTreeOf(const char *xml)
{
    // The directory and its file are deleted on return, so the tree has to hold all it needs once
    // read() is done.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) < 0)
        return nullptr;
    // Closing flushes the buffered text to disk; read() opens the file by its path and could
    // otherwise find it empty or cut short.
    f.close();
    auto tree = std::make_unique<ConfigList>(QStringLiteral("Engine"));
    // std::move is needed because a local inside a conditional expression isn't moved implicitly,
    // and a unique_ptr can't be copied. A failed read gives null, as a failed write does above.
    return tree->read(path) ? std::move(tree) : nullptr;
}

QString configXmlOf(ConfigList *tree)
{
    // Drops line breaks, indentation and blanks, so only elements and values are compared. Blanks
    // inside a value go too: "a b" and "ab" would look the same.
    return tree->toXml().simplified().remove(QLatin1Char(' '));
}

} // namespace

// Each case: the tree when the file was read, the tree in force now, the file as the next read
// finds it, and that file after the changes are made in it.
TEST(ConfigEdits, TheChangesSinceTheFileAreMadeOverItsValuesAndNothingElse)
{
    // One path, device then axes, given from below the root element.
    const QList<QStringList> leftOut = {{QStringLiteral("device"), QStringLiteral("axes")}};
    const struct
    {
        const char *what;
        // In the first case a goes from 1 to 5 between before and now, while the file has b at 3.
        // Only the change to a is carried over, giving 5 and 3.
        const char *before, *now, *file, *after;
        // A changed list counts as one edit however many entries differ, as it is replaced whole:
        // the file's x, z becomes y, x.
        int edits;
    } cases[] = {
            {"one value changed; the file's other change stays", "<Engine><s><a>1</a><b>2</b></s></Engine>",
             "<Engine><s><a>5</a><b>2</b></s></Engine>", "<Engine><s><a>1</a><b>3</b></s></Engine>",
             "<Engine><s><a>5</a><b>3</b></s></Engine>", 1},
            {"nothing changed", "<Engine><s><a>1</a></s></Engine>", "<Engine><s><a>1</a></s></Engine>",
             "<Engine><s><a>7</a></s></Engine>", "<Engine><s><a>7</a></s></Engine>", 0},
            {"a list entry added: the list as it stands", "<Engine><r><f>x</f></r></Engine>",
             "<Engine><r><f>y</f><f>x</f></r></Engine>", "<Engine><r><f>x</f><f>z</f></r></Engine>",
             "<Engine><r><f>y</f><f>x</f></r></Engine>", 1},
            {"a list entry removed", "<Engine><r><f>x</f><f>y</f></r></Engine>", "<Engine><r><f>y</f></r></Engine>",
             "<Engine><r><f>x</f><f>y</f></r></Engine>", "<Engine><r><f>y</f></r></Engine>", 1},
            {"the second of two like-named settings", "<Engine><s><k>1</k><k>2</k></s></Engine>",
             "<Engine><s><k>1</k><k>9</k></s></Engine>", "<Engine><s><k>1</k><k>2</k></s></Engine>",
             "<Engine><s><k>1</k><k>9</k></s></Engine>", 1},
            {"a setting the file lacks is added where it stands", "<Engine><s><a>1</a></s></Engine>",
             "<Engine><s><a>1</a></s><t><n>4</n></t></Engine>", "<Engine><s><a>1</a></s></Engine>",
             "<Engine><s><a>1</a></s><t><n>4</n></t></Engine>", 1},
            {"a left-out part never changes, built or emptied", "<Engine><device><axes/><d>0</d></device></Engine>",
             "<Engine><device><axes><x><v>0</v></x></axes><d>1</d></device></Engine>",
             "<Engine><device><axes><x><v>10</v></x></axes><d>0</d></device></Engine>",
             "<Engine><device><axes><x><v>10</v></x></axes><d>1</d></device></Engine>", 1},
            {"a left-out part emptied", "<Engine><device><axes><x><v>3</v></x></axes></device></Engine>",
             "<Engine><device><axes/></device></Engine>",
             "<Engine><device><axes><x><v>10</v></x></axes></device></Engine>",
             "<Engine><device><axes><x><v>10</v></x></axes></device></Engine>", 0},
    };
    for (const auto &c : cases) {
        // Adds the case's name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.what);
        const auto before = configTreeOf(c.before), now = configTreeOf(c.now), file = configTreeOf(c.file),
                   after = configTreeOf(c.after);
        // The trees are dereferenced below, so a null one has to end the test here.
        ASSERT_TRUE(before && now && file && after);
        // The file's tree takes no part in finding the changes; it only receives them.
        const ConfigEdits edits = ConfigEdits::between(*before, *now, leftOut);
        // On a wrong count, the message lists the paths that were taken as changed.
        EXPECT_EQ(edits.count(), c.edits) << qPrintable(edits.paths().join('|'));
        // Changes the file's tree in place, so it is this tree that is compared with the expected
        // one.
        edits.applyTo(file.get());
        EXPECT_EQ(configXmlOf(file.get()), configXmlOf(after.get()));
    }
}
