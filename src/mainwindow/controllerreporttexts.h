#pragma once

#include "link/udpclient.h"
#include "link/zerbindescriptor.h"
#include "machine/axistypes.h"
#include "machine/devicetypes.h"
#include "protocol/linktypes.h"

#include <QCoreApplication>
#include <QString>
#include <QTime>
#include <cstdint>

// The operator texts of the controller's connection, enable, version and fault reports, built
// from the values the engine and the device facade hand over. Texts that come from the
// controller (names, expressions, file names, log texts) are put in as they are: the reports
// show them as plain text, never as markup.
class ControllerReportTexts
{
    // The reports are the main window's: their texts are translated in its context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The controller firmware this program brings and expects: 3.406.
    static constexpr uint16_t ProgramFirmwareVersion = 0x3406;
    static QString programFirmwareVersionText();

    // Where the fault reports ask the operator to send their details.
    static QString supportAddress();

    // The value names of the reconnect prompts (never translated); "unknown" outside the tables.
    static QString connectionResultText(int result);
    static QString udpClientStatusText(int status);

    // Reconnect prompt after a failed connect: "...connection failed!\n(result: <name>)\nAttempt reconnect?".
    static QString connectionFailedText(int result);
    // Reconnect prompt after a lost link, led by the local time "hh:mm:ss".
    static QString connectionLostText(int status, const QTime &at);

    // Reason of a refused enable (empty for 0, "unknown!" outside the table) and the report's
    // two-line text (empty for 0: nothing is reported).
    static QString emcyCheckReasonText(int result);
    static QString enableFailedText(int result);
    static QString enableFailedTitle();

    // The firmware question for a controller of the given version word: the bootloader form for
    // 0.000, otherwise the version mismatch form.
    static QString versionQuestionText(uint16_t controllerVersion);
    static QString versionQuestionTitle();
    // What a mismatch says instead of the question when the program holds no firmware image for
    // the controller's model (model text, empty when unknown): the controller's state and how it
    // is brought up to date, with the firmware uploader and a firmware file.
    static QString noFirmwareImageText(uint16_t controllerVersion, const QString &model);

    // Assert report: title, text and informative text (from the connected controller's descriptor).
    static QString assertTitle();
    static QString assertText();
    static QString assertInformativeText(const AssertInfo &info, const ZerbinDescriptor &controller);

    // Hard-fault report.
    static QString hardFaultTitle();
    static QString hardFaultText();
    static QString hardFaultInformativeText(const HFInfoData &info);

    // Homing error: head line (also the collector entry's title) and message; the reason line is
    // empty for a code outside the table. Code 0 is not reported (callers check it).
    static QString homingErrorReason(int code);
    static QString axisStateName(int state);
    static QString homingErrorHeadLine(int axisIndex);
    static QString homingErrorMessage(int axisIndex, int code, int axisState);

    // A zero-terminated text of a fixed-width field, never read beyond the field.
    static QString fieldText(const char *field, int width);
};
