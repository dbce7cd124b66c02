/*
 * Builds the report texts from plain values, without any state, so each function can be called
 * alone and in any order. Small functions turn a code into a name or a reason, and the larger ones
 * join these with translated sentences and line breaks. Codes outside a table yield a fallback or
 * an empty text instead of failing, and the fixed-width fields of fault records pass through
 * fieldText().
 */
#include "mainwindow/controllerreporttexts.h"

QString ControllerReportTexts::programFirmwareVersionText()
{
    return UdpServerDescriptor::fmwVersionText(ProgramFirmwareVersion);
}

QString ControllerReportTexts::supportAddress()
{
    return QStringLiteral("support@kestrin.example");
}

QString ControllerReportTexts::connectionResultText(int result)
{
    return connectionResultName(result);
}

QString ControllerReportTexts::udpClientStatusText(int status)
{
    return QString::fromLatin1(udpClientStatusName(status));
}

QString ControllerReportTexts::connectionFailedText(int result)
{
    return tr("Zerbin/IP connection failed!") + QLatin1Char('\n') + tr("(result: %1)").arg(connectionResultText(result))
           + QLatin1Char('\n') + tr("Attempt reconnect?");
}

QString ControllerReportTexts::connectionLostText(int status, const QTime &at)
{
    // Four lines: for a loss at 14:05:09 the first reads "14:05:09", followed by the message, the
    // status name and the question.
    return at.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\n') + tr("Zerbin/IP connection lost!")
           + QLatin1Char('\n') + tr("(status: %1)").arg(udpClientStatusText(status)) + QLatin1Char('\n')
           + tr("Attempt reconnect?");
}

QString ControllerReportTexts::emcyCheckReasonText(int result)
{
    // The numbers are the values of the emergency check result, so a new condition needs a case
    // here; until then it reads "unknown!", which is not translated.
    switch (result) {
    case 0:
        return QString();
    case 1:
        return tr("EStop signal not configured!");
    case 2:
        return tr("EStop IO port is not operational!");
    case 3:
        return tr("EStop signal is active!");
    case 4:
        return tr("Limit switch is active!");
    case 5:
        return tr("Spindle fault!");
    case 6:
        return tr("MotionKit(s) frequency range exceeded!");
    default:
        return QStringLiteral("unknown!");
    }
}

QString ControllerReportTexts::enableFailedText(int result)
{
    // Without this test a result of 0 would give the failure sentence above an empty reason line.
    if (result == 0)
        return QString();
    return tr("Zerbin/IP controller enable failed due to emergency conditions check.") + QLatin1Char('\n')
           + emcyCheckReasonText(result);
}

QString ControllerReportTexts::enableFailedTitle()
{
    return tr("Error, Enable failed!");
}

QString ControllerReportTexts::versionQuestionText(uint16_t controllerVersion)
{
    // The version word holds the major number in its top four bits, the minor in the next four and
    // the build in the low byte. For example, 0x120C splits into 1, 2 and 12 and is shown as
    // "1.212".
    const int major = (controllerVersion >> 12) & 0xF;
    const int minor = (controllerVersion >> 8) & 0xF;
    const int build = controllerVersion & 0xFF;
    // Both questions stay in English, whatever the language: they name firmware versions.
    if (major == 0 && minor == 0 && build == 0) {
        // Only the version word 0 gives three zeros, so this form cannot hide a real version
        // number.
        return QStringLiteral("Device is in bootloader mode. Do you want to upload firmware version %1?")
                .arg(programFirmwareVersionText());
    }
    // The build is padded to two digits: 0x3406 reads "3.406", where an unpadded build would give
    // "3.46".
    return QStringLiteral("Current device firmware version is %1.\nDo you want to upload firmware version %2?")
            .arg(QString::asprintf("%01d.%01d%02d", major, minor, build), programFirmwareVersionText());
}

QString ControllerReportTexts::noFirmwareImageText(uint16_t controllerVersion, const QString &model)
{
    // The same split as in versionQuestionText(); a change to the layout of the version word has
    // to be made in both.
    const int major = (controllerVersion >> 12) & 0xF;
    const int minor = (controllerVersion >> 8) & 0xF;
    const int build = controllerVersion & 0xFF;
    const QString state
            = major == 0 && minor == 0 && build == 0
                      ? tr("The controller is in bootloader mode; this program works with firmware version %1.")
                                .arg(programFirmwareVersionText())
                      : tr("The controller's firmware version is %1; this program works with firmware version %2.")
                                .arg(QString::asprintf("%01d.%01d%02d", major, minor, build),
                                     programFirmwareVersionText());
    // A model text of nothing but spaces counts as unknown, which avoids an empty pair of brackets
    // in the sentence.
    const QString missing = model.trimmed().isEmpty()
                                    ? tr("No firmware image for this controller's model is installed with the "
                                         "program: it cannot update the controller.")
                                    : tr("No firmware image for this controller's model (%1) is installed with the "
                                         "program: it cannot update the controller.")
                                              .arg(model.trimmed());
    // State and missing image stand on adjacent lines; the blank line sets the instructions apart
    // from them.
    return state + QLatin1Char('\n') + missing + QStringLiteral("\n\n")
           + tr("To bring the controller up to date, start the firmware uploader hnuploader, press Start, choose "
                "the controller's firmware file (*.hnfmw), tick the controller and press OK. Then connect "
                "again.");
}

QString ControllerReportTexts::versionQuestionTitle()
{
    return tr("Firmware version mismatch");
}

QString ControllerReportTexts::assertTitle()
{
    return tr("Assert Info");
}

QString ControllerReportTexts::assertText()
{
    return tr("Zerbin/IP motion controller Warning:");
}

QString ControllerReportTexts::assertInformativeText(const AssertInfo &info, const ZerbinDescriptor &controller)
{
    // Name and version share the first line, the serial number takes the second, and a blank line
    // follows before the record itself.
    QString text = controller.name + QLatin1Char(' ') + controller.fmwVersionText() + QLatin1Char('\n');
    text += QStringLiteral("sn: ") + controller.serialNumberText() + QStringLiteral("\n\n");
    // sizeof gives the full field width only while exp and file are char arrays; for a pointer it
    // would give the pointer's size and cut the text.
    text += tr("Controller Warning info ID:%1\nexp:  '%2'\nfile: '%3'\nline:  %4\n\nPlease send this information "
               "to:\n%5\nto help improve this software")
                    .arg(QString::number(info.id), fieldText(info.exp, sizeof(info.exp)),
                         fieldText(info.file, sizeof(info.file)), QString::number(info.line), supportAddress());
    return text;
}

QString ControllerReportTexts::hardFaultTitle()
{
    return tr("HF Exception information");
}

QString ControllerReportTexts::hardFaultText()
{
    // The version named here is the one this program expects; it is not read from the controller,
    // unlike the one in assertInformativeText().
    return tr("Zerbin/IP %1 HF exception warning:").arg(programFirmwareVersionText());
}

// The first arg() call fills %1 to %9 and the second fills what is left, %10 to %14. The first
// call puts in nothing but hex digits, so it adds no place holder for the second to find. The
// controller's texts lgMd and lgFm have to stay in the last call, because anything inserted
// earlier is scanned again.
QString ControllerReportTexts::hardFaultInformativeText(const HFInfoData &info)
{
    // Eight lower-case digits with leading zeros, so the registers line up: 0x1F becomes
    // "0000001f".
    const auto hex = [](uint32_t v) {
        return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
    };
    // Numbered arguments are filled in one pass, so a controller text that itself holds "%1"
    // is never taken for a place holder.
    return tr("CPU registers & stack frame:\n\nR0:   \t%1\nR1:   \t%2\nR2:   \t%3\nR3:   \t%4\nR12:  \t%5\n"
              "LR:   \t%6\nPC:   \t%7\nPSR:  \t%8\nCFSR: \t%9\nBFAR: \t%10\n\ninLg: \t%11\nlgMd: \t%12\n"
              "lgFm: \t%13\n\nPlease send this information to:\n%14\nto help improve this software")
            .arg(hex(info.r0), hex(info.r1), hex(info.r2), hex(info.r3), hex(info.r12), hex(info.lr), hex(info.pc),
                 hex(info.psr), hex(info.cfsr))
            .arg(hex(info.bfar), QString::number(info.inLg), fieldText(info.lgMd, sizeof(info.lgMd)),
                 fieldText(info.lgFm, sizeof(info.lgFm)), supportAddress());
}

QString ControllerReportTexts::homingErrorReason(int code)
{
    switch (code) {
    case heNoMotionKit:
        return tr("Axis has no MotionKit assigned!");
    case heNotAllHomeSwitchesActive:
        return tr("Axis velocity == 0, but homing switch not active!");
    case heWrongAxisState:
        return tr("Wrong axis state.");
    case heWrongHomingState:
        return tr("Wrong homing state.");
    case heIndexSignalNotConfigured:
        return tr("Homing with index requested, but no index signal configured.");
    case heIndexInForbiddenZone:
        return tr("Homing completed, but index is in forbidden area.");
    case heIndexNotFound:
        return tr("Index not found.");
    case heHomeSignalNotAssigned:
        return tr("Homing IO Signal not assigned.");
    // homingErrorMessage() keeps the line of the reason, so an unlisted code shows as a blank line
    // between the head line and the axis state.
    default:
        return QString();
    }
}

QString ControllerReportTexts::axisStateName(int state)
{
    // The names are those of the enumerators and stay the same in every language.
    switch (state) {
    case axFault:
        return QStringLiteral("axFault");
    case axDisabled:
        return QStringLiteral("axDisabled");
    case axPrepare:
        return QStringLiteral("axPrepare");
    case axRun:
        return QStringLiteral("axRun");
    case axHoming:
        return QStringLiteral("axHoming");
    case axMPG:
        return QStringLiteral("axMPG");
    case axStopping:
        return QStringLiteral("axStopping");
    case axAutotuning:
        return QStringLiteral("axAutotuning");
    default:
        return QStringLiteral("unknown");
    }
}

QString ControllerReportTexts::homingErrorHeadLine(int axisIndex)
{
    // The index is shown as it was handed over, with no shift to counting from one.
    return tr("Homing Error on axis: %1").arg(axisIndex);
}

QString ControllerReportTexts::homingErrorMessage(int axisIndex, int code, int axisState)
{
    // Three lines: axis 2 with heIndexNotFound in axHoming gives "Homing Error on axis: 2", "Index
    // not found." and "Axis State: axHoming".
    return homingErrorHeadLine(axisIndex) + QStringLiteral("\r\n") + homingErrorReason(code) + QStringLiteral("\r\n")
           + tr("Axis State: %1").arg(axisStateName(axisState));
}

QString ControllerReportTexts::fieldText(const char *field, int width)
{
    int length = 0;
    // The width is tested before the character is read, which keeps the loop inside a field that
    // has no terminator. With width 4, "ab" followed by a zero gives length 2, and "abcd" gives 4.
    while (length < width && field[length] != '\0')
        ++length;
    // Latin-1 maps each byte to one character, so no byte value can make the conversion fail.
    return QString::fromLatin1(field, length);
}
