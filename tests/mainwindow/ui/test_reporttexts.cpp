// Operator texts of act errors and of the controller's connection, enable, version and fault
// reports, built from given values.
#include "engine/acterror.h"
#include "mainwindow/controllerreporttexts.h"

#include <QTranslator>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A code's text is found by its number, so the test pins the order as well as the wording. A code
// inserted in the middle of the enumeration would move each later code onto its neighbour's text
// and fail here.
TEST(ActErrorTextTable, EveryCodeAndBothEnds)
{
    // Compared character for character, spelling and punctuation included. An entry's position is
    // its code: index 8, "Device disconnected", is what code 8 must give.
    const char *const texts[] = {
            "ok",
            "Action is not in idle state",
            "Execute mdi or run script action is in stopping state",
            "Execute mdi or run script action is used by another source",
            "Start trajectory pyAction is run",
            "Stop trajectory pyAction is run",
            "Finish trajectory pyAction is run",
            "Another operation use planner",
            "Device disconnected",
            "Device is not in idle state",
            "Device is in estop state",
            "Wrong seg nr",
            "Can't start from this line",
            "THC on, arc on signal off",
            "Trajectory outside Soft Limits",
            "Axis not referenced",
            "Axis not enabled",
            "Zero velocity",
            "GCode not loaded",
            "Spindle speed signal or trajectory trigged signal is not set",
            "Wrong sync out number (correct numbers: 0-3)",
            "Sync out is not set",
            "Probing is on",
            "Jogging is on",
            "Homing is on",
            "Autotuning is on",
            "Start trajectory manager was showed",
            "Problem with view updating",
            "Negative actual segment number in interpreter",
            "Script problem - can't start",
            "Script problem - python busy",
            "Script problem - stopped",
            "Script problem - finished with no zero error code",
            "GCode syntax error",
            "To many mdi lists",
            "Action stopped",
            "Python busy",
            "Probing conditions failed",
            "Start action not defined",
            "Traj points maker not ready",
            "Device is moving",
            "No jog step segments",
            "Parallel move conditions failed",
            "Action blocked by another action",
            "Move to position conditions failed",
            "Thc mode is not set to ThcMode.Off",
            "MPG increment min value is 1e-5 unit for linear axis and 5.73e-4 unit for rotary axis",
            "Other error",
    };
    // The loop below runs to a fixed 48, so a shorter table would be read past its end. A comma
    // lost between two literals joins them into one entry; the count is then 47 and the test stops
    // here.
    ASSERT_EQ(std::size(texts), 48u);
    for (int code = 0; code < 48; ++code)
        EXPECT_EQ(actErrorText(ActError::Code(code)), QString::fromLatin1(texts[code])) << code;
    // Codes outside the table give an empty text. 48 is the first past the last entry and -1 the
    // one just before the first; the two ends of int would show index arithmetic that wraps back
    // into the table.
    for (int code : {48, 49, -1, -48, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_TRUE(actErrorText(ActError::Code(code)).isEmpty()) << code;
}

// A translator that knows one text in one context.
class OneTextTranslator : public QTranslator
{
public:
    // Context and source are kept as bare pointers, so the caller's strings must outlive the
    // translator. The literals passed below do.
    OneTextTranslator(const char *context, const char *source, QString translation)
        : m_context(context), m_source(source), m_translation(std::move(translation))
    { }
    // A QTranslator that has loaded no catalogue counts as empty, and installTranslator() reports
    // failure for an empty one. This one loads nothing but does have a text, so it says so itself.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // The contents are compared, because equal literals from different source files need not
        // share an address. The null checks come first, as strcmp() must not be given a null
        // pointer.
        if (context && sourceText && std::strcmp(context, m_context) == 0 && std::strcmp(sourceText, m_source) == 0)
            return m_translation;
        // A null string tells Qt that there is no translation here, so the lookup ends with the
        // source text. An empty but non-null string would be taken as the translation.
        return QString();
    }

private:
    const char *m_context;
    const char *m_source;
    QString m_translation;
};

TEST(ActErrorTextTable, TranslatedInTheQObjectContext)
{
    OneTextTranslator translator("QObject", "Device is moving", QStringLiteral("Maschine bewegt sich"));
    // Installed translators act on the whole process and are not owned by the application. This
    // one is taken out again below, so that tests running later in the same program see the
    // English texts.
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(actErrorText(ActError::DeviceMoving), QStringLiteral("Maschine bewegt sich"));
    EXPECT_EQ(actErrorText(ActError::Ok), QStringLiteral("ok")); // no entry: the English text
    QCoreApplication::removeTranslator(&translator);
    // English again after the removal: the text is looked up at each call and not remembered from
    // the first one.
    EXPECT_EQ(actErrorText(ActError::DeviceMoving), QStringLiteral("Device is moving"));
}

TEST(ConnectionReportTexts, FailedAndLostPromptsNameTheValue)
{
    // One number is read through two separate tables, and their gaps differ: 1 is unknown as a
    // result but "ucsAlreadyConnected" as a status, while 5 is "crErrNotConnected" as a result but
    // unknown as a status. 7 and -1 lie outside both.
    const struct
    {
        int value;
        const char *result;
        const char *status;
    } cases[] = {
            {0, "crOk", "ucsOk"},
            {1, "unknown", "ucsAlreadyConnected"},
            {2, "crErrVersionMismatch", "ucsNotConnected"},
            {3, "crErrDevAddress", "ucsConnectionLimitExceeded"},
            {4, "crErrAlreadyConnected", "ucsError"},
            {5, "crErrNotConnected", "unknown"},
            {6, "unknown", "ucsHigherLayerReplyParseError"},
            {7, "unknown", "unknown"},
            {-1, "unknown", "unknown"},
    };
    // The time is passed in, so the text does not depend on the clock. Single digits in all three
    // parts show the padding: 7, 5, 9 becomes 07:05:09.
    const QTime at(7, 5, 9);
    for (const auto &c : cases) {
        EXPECT_EQ(ControllerReportTexts::connectionFailedText(c.value),
                  QStringLiteral("Zerbin/IP connection failed!\n(result: %1)\nAttempt reconnect?")
                          .arg(QLatin1String(c.result)))
                << c.value;
        EXPECT_EQ(ControllerReportTexts::connectionLostText(c.value, at),
                  QStringLiteral("07:05:09\nZerbin/IP connection lost!\n(status: %1)\nAttempt reconnect?")
                          .arg(QLatin1String(c.status)))
                << c.value;
    }
}

TEST(ConnectionReportTexts, EnableRefusalNamesTheCondition)
{
    const char *const head = "Zerbin/IP controller enable failed due to emergency conditions check.\n";
    const struct
    {
        int value;
        const char *reason;
    } cases[] = {
            {1, "EStop signal not configured!"},
            {2, "EStop IO port is not operational!"},
            {3, "EStop signal is active!"},
            {4, "Limit switch is active!"},
            {5, "Spindle fault!"},
            {6, "MotionKit(s) frequency range exceeded!"},
            {7, "unknown!"},
            {-3, "unknown!"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ControllerReportTexts::enableFailedText(c.value), QLatin1String(head) + QLatin1String(c.reason))
                << c.value;
    }
    // Zero is no refusal: the whole text is empty, without even the head line. Other values
    // without a reason of their own, such as 7 and -3, keep the head and end in "unknown!".
    EXPECT_TRUE(ControllerReportTexts::enableFailedText(0).isEmpty());
    EXPECT_EQ(ControllerReportTexts::enableFailedTitle(), QStringLiteral("Error, Enable failed!"));
}

TEST(ConnectionReportTexts, FirmwareQuestionForBootloaderAndMismatch)
{
    EXPECT_EQ(ControllerReportTexts::programFirmwareVersionText(), QStringLiteral("3.406"));
    // The version word 0 stands for the bootloader and gets its own question, with no current
    // version in it. The word 0x0001 below is already shown as an ordinary version, 0.001.
    EXPECT_EQ(ControllerReportTexts::versionQuestionText(0),
              QStringLiteral("Device is in bootloader mode. Do you want to upload firmware version 3.406?"));
    // The top four bits are the number before the point. After it come the next four bits and then
    // the low byte in decimal, with at least two digits: 0x330C is 3, 3 and 12, so "3.312"; 0x34FF
    // is 3, 4 and 255, so "3.4255".
    const struct
    {
        uint16_t word;
        const char *shown;
    } cases[] = {{0x330C, "3.312"}, {0x2101, "2.101"}, {0x34FF, "3.4255"}, {0x0001, "0.001"}, {0xF000, "15.000"}};
    for (const auto &c : cases) {
        EXPECT_EQ(
                ControllerReportTexts::versionQuestionText(c.word),
                QStringLiteral("Current device firmware version is %1.\nDo you want to upload firmware version 3.406?")
                        .arg(QLatin1String(c.shown)))
                << c.word;
    }
}

ZerbinDescriptor controllerNamed(const QString &name, uint64_t serial, uint16_t version)
{
    ZerbinDescriptor d;
    d.name = name;
    d.serialNumber = serial;
    d.fmwVersion = version;
    return d;
}

AssertInfo assertRecord(uint32_t id, const char *exp, const char *file, uint16_t line)
{
    AssertInfo a;
    a.id = id;
    // strncpy() fills the rest of the field with zeros, and writes no terminator when the text
    // takes up the whole field. A reader of these fields must therefore stop at the field's size
    // too.
    std::strncpy(a.exp, exp, sizeof(a.exp));
    std::strncpy(a.file, file, sizeof(a.file));
    a.line = line;
    return a;
}

TEST(FaultReportTexts, AssertReportCarriesControllerAndRecord)
{
    // The serial number is padded to eleven digits, 4711 becoming 00000004711, and the version
    // word 0x3406 reads 3.406.
    const QString text = ControllerReportTexts::assertInformativeText(assertRecord(1, "x>0", "main.c", 120),
                                                                      controllerNamed("ZRB", 4711, 0x3406));
    EXPECT_EQ(text, QStringLiteral("ZRB 3.406\nsn: 00000004711\n\nController Warning info ID:1\nexp:  'x>0'\n"
                                   "file: 'main.c'\nline:  120\n\nPlease send this information to:\n")
                            + ControllerReportTexts::supportAddress()
                            + QStringLiteral("\nto help improve this software"));
    // A serial number with all 64 bits set means that none was stored, and is shown as NOT-SET
    // instead of its twenty digits.
    const QString unset = ControllerReportTexts::assertInformativeText(assertRecord(1, "", "", 0),
                                                                       controllerNamed("ZRB", ~0ull, 0x3406));
    EXPECT_TRUE(unset.contains(QStringLiteral("\nsn: NOT-SET\n\n"))) << unset.toStdString();
}

TEST(FaultReportTexts, AssertFieldsStopAtTheirEnd)
{
    // Full 32-byte fields without a terminating zero: each is read to its end and no further,
    // and a place holder in a controller text stays text.
    AssertInfo a;
    a.id = 1;
    std::memset(a.exp, 'e', sizeof(a.exp));
    // Overwrites the first four of the 32 'e' bytes, which leaves the 28 expected below. If the
    // report were filled by chained arg() calls, a "%1" brought in by one value would be replaced
    // by the next.
    std::memcpy(a.exp, "%1%2", 4);
    std::memset(a.file, 'f', sizeof(a.file));
    a.line = 65535;
    const QString text = ControllerReportTexts::assertInformativeText(a, controllerNamed("%3", 1, 0x3406));
    EXPECT_TRUE(text.startsWith(QStringLiteral("%3 3.406\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("exp:  '%1%2") + QString(28, QLatin1Char('e')) + QStringLiteral("'\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("file: '") + QString(32, QLatin1Char('f')) + QStringLiteral("'\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("line:  65535\n")));
}

TEST(FaultReportTexts, HardFaultRegistersAndLogTexts)
{
    // Registers appear as eight lower-case hexadecimal digits, 0x1F as 0000001f, but inLg in
    // decimal: its value is the largest of 32 bits and would read -1 if taken as signed. The
    // marker has no line in the expected text.
    HFInfoData hf;
    hf.marker = 0xAA551234;
    hf.r0 = 0x1F;
    hf.r1 = 0xFFFFFFFF;
    hf.r2 = 0;
    hf.r3 = 0xABCDEF01;
    hf.r12 = 12;
    hf.lr = 0x0800FFFF;
    hf.pc = 0x08001234;
    hf.psr = 0x61000000;
    hf.cfsr = 0x8200;
    hf.bfar = 0xE000ED38;
    hf.inLg = 4294967295u;
    std::memset(hf.lgMd, 'M', sizeof(hf.lgMd)); // no zero byte: must not run on into lgFm
    std::strncpy(hf.lgFm, "fm%1", sizeof(hf.lgFm));
    EXPECT_EQ(ControllerReportTexts::hardFaultText(), QStringLiteral("Zerbin/IP 3.406 HF exception warning:"));
    EXPECT_EQ(ControllerReportTexts::hardFaultInformativeText(hf),
              QStringLiteral("CPU registers & stack frame:\n\nR0:   \t0000001f\nR1:   \tffffffff\nR2:   \t00000000\n"
                             "R3:   \tabcdef01\nR12:  \t0000000c\nLR:   \t0800ffff\nPC:   \t08001234\n"
                             "PSR:  \t61000000\nCFSR: \t00008200\nBFAR: \te000ed38\n\ninLg: \t4294967295\nlgMd: \t")
                      + QString(20, QLatin1Char('M'))
                      + QStringLiteral("\nlgFm: \tfm%1\n\nPlease send this information to:\n")
                      + ControllerReportTexts::supportAddress() + QStringLiteral("\nto help improve this software"));
}

TEST(FaultReportTexts, HomingErrorsByCodeAndState)
{
    // Indexed by error code. Entry 0 only fills the place, since the loop starts at 1; entry 9
    // checks that the first code past the table gives an empty reason.
    const char *const reasons[] = {
            "",
            "Axis has no MotionKit assigned!",
            "Axis velocity == 0, but homing switch not active!",
            "Wrong axis state.",
            "Wrong homing state.",
            "Homing with index requested, but no index signal configured.",
            "Homing completed, but index is in forbidden area.",
            "Index not found.",
            "Homing IO Signal not assigned.",
            "", // 9: outside the table
    };
    for (int code = 1; code < int(std::size(reasons)); ++code)
        EXPECT_EQ(ControllerReportTexts::homingErrorReason(code), QLatin1String(reasons[code])) << code;
    EXPECT_TRUE(ControllerReportTexts::homingErrorReason(-1).isEmpty());

    // States start at -1, so the index is the state plus one: state 3 is entry 4, "axHoming".
    // State 7 reaches the last entry, the first value without a name.
    const char *const states[] = {"axFault", "axDisabled", "axPrepare",    "axRun",  "axHoming",
                                  "axMPG",   "axStopping", "axAutotuning", "unknown"};
    for (int s = -1; s <= 7; ++s)
        EXPECT_EQ(ControllerReportTexts::axisStateName(s), QLatin1String(states[s + 1])) << s;
    EXPECT_EQ(ControllerReportTexts::axisStateName(-2), QStringLiteral("unknown"));

    EXPECT_EQ(ControllerReportTexts::homingErrorHeadLine(2), QStringLiteral("Homing Error on axis: 2"));
    EXPECT_EQ(ControllerReportTexts::homingErrorMessage(2, 7, 3),
              QStringLiteral("Homing Error on axis: 2\r\nIndex not found.\r\nAxis State: axHoming"));
    // An unknown code leaves its line empty but keeps both line breaks, so the axis state stays on
    // the third line.
    EXPECT_EQ(ControllerReportTexts::homingErrorMessage(0, 9, 99),
              QStringLiteral("Homing Error on axis: 0\r\n\r\nAxis State: unknown"));
}

} // namespace
