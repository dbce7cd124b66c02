// The operator's names of the IO functions: "none" for id 0, the display table for 1..43 (six
// differ from the stored names), an empty text and one warning for any other id.
#include "machine/iofunction.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and can't capture a local
// counter.
int g_unknownWarnings = 0;
QtMessageHandler g_previousHandler = nullptr;

// Counts the one expected warning and swallows it, so it doesn't clutter the test output. Other
// messages go on to the handler that was active before, if there was one.
void countUnknown(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QStringLiteral("Unknown fnId string!")))
        ++g_unknownWarnings;
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

TEST(IOFunctionDisplayNames, TableDifferencesAndUnknownIds)
{
    const struct
    {
        int id;
        const char *display;
        const char *stored;
    } differing[] = {{11, "THC Torch On Digital", "THC Torch On digital"},
                     {12, "THC Torch On Analog", "THC Torch On analog"},
                     {13, "THC Torch Voltage", "THC Analog"},
                     {28, "Potentiometer enable", "Override Enable"},
                     {29, "Potentiometer", "Override Regulator"},
                     {42, "MPG Inhibit", "MPG inhibit"}};
    for (const auto &d : differing) {
        EXPECT_EQ(IOFunctionIdString::get(d.id), QString::fromLatin1(d.display)) << d.id;
        EXPECT_EQ(ioFunctionName(d.id), QString::fromLatin1(d.stored)) << d.id;
        // Parsing uses the stored names only.
        EXPECT_EQ(int(ioFunctionIdFromName(QString::fromLatin1(d.display))), 0) << d.id;
    }
    EXPECT_EQ(IOFunctionIdString::get(0), QStringLiteral("none"));
    EXPECT_EQ(IOFunctionIdString::get(43), QStringLiteral("Laser Analog Out"));
    int same = 0;
    // With 43 ids and the six differing rows above, 37 must be equal. That rules out a seventh
    // difference the table doesn't mention.
    for (int id = 1; id < kIOFunctionCount; ++id)
        same += IOFunctionIdString::get(id) == ioFunctionName(id) ? 1 : 0;
    EXPECT_EQ(same, 43 - 6);

    g_unknownWarnings = 0;
    g_previousHandler = qInstallMessageHandler(countUnknown);
    EXPECT_TRUE(IOFunctionIdString::get(44).isEmpty());
    EXPECT_TRUE(IOFunctionIdString::get(-1).isEmpty());
    // Id 44 is asked for twice on purpose: the warning comes with each call, not once per id, so
    // three calls give a count of 3.
    EXPECT_TRUE(IOFunctionIdString::get(44).isEmpty());
    // Restored before the final check, so later tests run with the usual handler even if the count
    // is wrong.
    qInstallMessageHandler(g_previousHandler);
    EXPECT_EQ(g_unknownWarnings, 3);
}

} // namespace
