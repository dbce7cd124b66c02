/*
 * Supplies the rows that the popup base class filters, shows and inserts. Four of the classes
 * append fixed rows to the inherited prompts list in their constructors; the fifth leaves that
 * list empty and builds its rows on demand from the current screen. The row layout is a contract
 * with the base class: insertedText() cuts after the fifth blank, and the word filter asks for
 * five leading blanks. A change to the spacing here therefore has to be matched there.
 */
#include "editors/syntaxprompters.h"

#include "outside/outsidemanager.h"
#include "scripting/scriptcommandargs.h"

namespace {

// One function of the script interface, as pieces of a signature row. The pointers refer to string
// literals, so nothing has to be freed, and the texts are read as Latin-1.
struct Signature
{
    // Appears twice in the row: in front, where the filter matches it, and again after the return
    // type, where the inserted text begins.
    const char *name;
    // Must not contain a blank. The cut after the fifth blank falls right behind this piece, so
    // "List<float>(6)" works, while "List<float> (6)" would leave "(6)" in front of the inserted
    // name.
    const char *returns;
    // May contain blanks and commas freely, since it lies behind the cut. An empty string, not a
    // null pointer, marks a function without arguments.
    const char *arguments;
};

// "name  -  returns name( arguments )", the arguments followed by a blank when there are any.
QString signatureRow(const Signature &s)
{
    // {"getGCodeLine", "string", "int number"} gives "getGCodeLine  -  string getGCodeLine( int
    // number )", of which "getGCodeLine( int number )" is inserted. With empty arguments the end
    // is "( )", with a single blank between the brackets.
    const QString name = QLatin1String(s.name);
    const QString arguments = QLatin1String(s.arguments);
    return name + QStringLiteral("  -  ") + QLatin1String(s.returns) + QLatin1Char(' ') + name + QStringLiteral("( ")
           + (arguments.isEmpty() ? QString() : arguments + QLatin1Char(' ')) + QLatin1Char(')');
}

// Appends word rows. The five blanks serve two purposes: they let the row pass the word filter,
// and insertedText() uses them up in its five cuts, so that exactly prefix and word remain.
void addWords(QStringList &rows, const QString &prefix, const QStringList &words)
{
    for (const QString &word : words)
        rows << QStringLiteral("     ") + prefix + word;
}

// The array is taken by reference, so its length N is deduced from the table. A row can be added
// to or removed from a table without a count to keep in step.
template<size_t N>
void addSignatures(QStringList &rows, const Signature (&signatures)[N])
{
    for (const Signature &s : signatures)
        rows << signatureRow(s);
}

} // namespace

// Holds word rows only, so its entries are found by the showPrompts() form that takes extra
// entries. The form for signatures shows them only while its filter is empty.
SyntaxPrompterGeneral::SyntaxPrompterGeneral(QWidget *parent) : SyntaxPrompter(parent)
{
    // Keywords have no prefix: "while" is stored as five blanks and "while", and inserted as
    // "while".
    addWords(prompts, QString(),
             {"and",     "assert", "break", "class",  "continue", "def",    "del",   "elif", "else",   "except", "exec",
              "finally", "for",    "from",  "global", "if",       "import", "in",    "is",   "lambda", "not",    "or",
              "pass",    "print",  "raise", "return", "try",      "while",  "yield", "True", "False"});
    // Puts the type name and a dot before the values: "Axis" with "X" becomes the word "Axis.X". A
    // filter of "Axis" thus lists all its values, and the chosen one is inserted together with its
    // type name.
    const auto enumeration = [this](const char *name, const QStringList &values) {
        addWords(prompts, QLatin1String(name) + QLatin1Char('.'), values);
    };
    enumeration("Axis", {"X", "Y", "Z", "A", "B", "C"});
    enumeration("State", {"EStop", "Idle", "Homing", "Trajectory", "JOG", "MDI", "MPG"});
    enumeration("SpindleState", {"OFF", "CW_ON", "CCW_ON"});
    enumeration("FloodState", {"OFF", "ON"});
    enumeration("MistState", {"OFF", "ON"});
    enumeration("ModuleType", {"IP", "IO", "MPG", "ENC", "TST", "DRV"});
    enumeration("IOPortDir", {"InputPort", "OutputPort"});
    enumeration("DIOPinVal", {"PinReset", "PinSet"});
    enumeration("CoordMode", {"Machine", "Program"});
    // These names are fetched from the scripting side rather than listed here. They are read once,
    // during construction, and stay fixed for the life of the popup.
    enumeration("IOFunctionId", scriptargs::ioFunctionNames());
    enumeration("DSignalVal", {"signalActive", "signalInactive"});
    enumeration("LaserMode", {"Off", "Image", "Manual", "Cut"});
    enumeration("RasterOrientation", {"Horizontal", "Vertical"});
    enumeration("ImgColorMode", {"Grayscale", "Threshold", "Dithering"});
    enumeration("Direction", {"Negative", "Positive"});
    enumeration("ThcState", {"Off", "On"});
    // The script interface spells it so.
    enumeration("JogMode", {"Continous", "Step"});
    prompts.sort(Qt::CaseInsensitive);
}

// The argument text is inserted just as it is displayed, types and defaults included. Choosing
// "err" hands on "err( String txt, String='Error' )", because insertedText() removes only the
// front of a row.
SyntaxPrompterMsg::SyntaxPrompterMsg(QWidget *parent) : SyntaxPrompter(parent)
{
    // Static, so the table is set up once and shared by all instances; the constructor only reads
    // it to build its own strings.
    static const Signature rows[] = {
            {"askOkCancel", "bool", "String txt, String='ask'"}, {"askRetryCancel", "bool", "String txt, String='ask'"},
            {"askYesNo", "bool", "String txt, String='ask'"},    {"err", "void", "String txt, String='Error'"},
            {"info", "void", "String txt, String='Info'"},       {"wrn", "void", "String txt, String='Warning'"},
    };
    addSignatures(prompts, rows);
    prompts.sort(Qt::CaseInsensitive);
}

// Many names here start alike, which decides when a row can be chosen automatically.
// "getEncoderIOR" matches only getEncoderIORPM, while the complete name "getEncoderIOPosition"
// still matches three rows, because getEncoderIOPositionCount and getEncoderIOPositions begin with
// it too.
SyntaxPrompterModule::SyntaxPrompterModule(QWidget *parent) : SyntaxPrompter(parent)
{
    static const Signature rows[] = {
            {"getAnalogIO", "float", "IOPortDir direction, int analogPin"},
            {"getAnalogIOCount", "int", "IOPortDir direction"},
            {"getAnalogIOs", "List<float>", "IOPortDir direction"},
            {"getDigitalIO", "DIOPinVal", "IOPortDir direction, int digitalPin"},
            {"getDigitalIOCount", "int", "IOPortDir direction"},
            {"getDigitalIOs", "List<DIOPinVal>", "IOPortDir direction"},
            {"getEncoderIOAngle", "float", "int channel = 0"},
            {"getEncoderIOAngleCount", "int", ""},
            {"getEncoderIOAngles", "List<float>", ""},
            {"getEncoderIOPosition", "int", "int channel = 0"},
            {"getEncoderIOPositionCount", "int", ""},
            {"getEncoderIOPositions", "List<int>", ""},
            {"getEncoderIORPM", "float", "int channel = 0"},
            {"getEncoderIOVelocities", "List<float>", ""},
            {"getEncoderIOVelocityCount", "int", ""},
            {"setAnalogIO", "void", "int analogPin, float value"},
            {"setDigitalIO", "void", "int digitalPin, DIOPinVal value"},
    };
    addSignatures(prompts, rows);
    prompts.sort(Qt::CaseInsensitive);
}

// Collects its rows in two steps: functions without arguments, grouped by return type, and then a
// table of those with arguments. A name entered in both would be listed twice and, with two
// matches, no longer be chosen automatically.
SyntaxPrompterDevice::SyntaxPrompterDevice(QWidget *parent) : SyntaxPrompter(parent)
{
    // Writes the same form as signatureRow() does for empty arguments: "getState" under "State"
    // gives "getState  -  State getState( )". The return type must be free of blanks here as well.
    const auto noArguments = [this](const char *returns, const QStringList &names) {
        for (const QString &name : names)
            prompts << name + QStringLiteral("  -  ") + QLatin1String(returns) + QLatin1Char(' ') + name
                               + QStringLiteral("( )");
    };
    noArguments("void",
                {"closeGCodeFile", "executeHoming", "finishTrajectory", "makeExecSegDbgFile", "resetPointsDbgParams",
                 "rewindTrajectory", "setGCodeNextLine", "setLaserDefaultPowerCurve", "setLaserImgDefaultConfig",
                 "simpleStopTrajectory", "startTrajectory", "stopButton", "stopDbgGraph", "stopTrajectory"});
    noArguments("bool", {"getLaserKeepAspectRatio", "getTangentialAxisEnable", "getTrajectoryPause", "isConnected",
                         "isGcodeFileLoaded"});
    noArguments("int", {"getFRO", "getGCodeCurrentLineNumber", "getGCodeLinesCount", "getLaserImgBrightness",
                        "getLaserImgBWThreshold", "getLaserImgContrast", "getSelectedToolNumber",
                        "getSpindleToolNumber", "getSRO", "getToolOffsetNumber", "getWorkOffsetNumber"});
    noArguments("float", {"getCurrentXYZVelocity", "getFeedrate", "getJogSpeed", "getJogStep", "getLaserImgHeight",
                          "getLaserImgPixelSize", "getLaserImgWidth", "getLaserManualOut", "getSpindleSpeed"});
    noArguments("string", {"getGCodeCurrentLine", "getGCodeFilePath", "getProfileName", "getScreenName"});
    noArguments("List<float>(6)", {"getCurrentWorkOffset"});
    noArguments("List<float>(4)", {"getLaserPowerCurve"});
    noArguments("List<Module>", {"getModuleList"});
    noArguments("State", {"getState"});
    noArguments("SpindleState", {"getSpindleState"});
    noArguments("FloodState", {"getFloodState"});
    noArguments("MistState", {"getMistState"});
    noArguments("JogMode", {"getJogMode"});
    noArguments("ThcState", {"getThcState"});
    noArguments("LaserMode", {"getLaserMode"});
    noArguments("RasterOrientation", {"getLaserRasterOrientation"});
    noArguments("ImgColorMode", {"getLaserImgColorMode"});

    // Functions that take arguments. The table may be in any order, since the rows are sorted
    // after being added. A filter of "setMist" finds one row and inserts "setMistState( MistState
    // state )".
    static const Signature rows[] = {
            {"enableMachine", "void", "bool enable"},
            {"executeAxisHoming", "void", "Axis axis"},
            {"executeGCode", "void", "string GCodeCommand"},
            {"executeGCodeList", "void", "List<string> GCodeList"},
            {"executeProbing", "bool", "CoordMode coordMode, List<float>(6) position, int probeIndex, float velocity"},
            {"getAnalogIOSignalValue", "float", "IOFunctionId signalFunction, int index = 0"},
            {"getAngleIOSignalValue", "float", "IOFunctionId signalFunction, int index = 0"},
            {"getDigitalIOSignalValue", "DSignalVal", "IOFunctionId signalFunction, int index = 0"},
            {"getGCodeLine", "string", "int number"},
            {"getMachineParam", "float", "int paramNumber"},
            {"getModule", "Module", "ModuleType type, int ID"},
            {"getPosition", "List<float>(6)", "CoordMode coordMode"},
            {"getPositionIOSignalValue", "int", "IOFunctionId signalFunction, int index = 0"},
            {"getProbingPosition", "List<float>(6)", "CoordMode coordMode"},
            {"getSoftLimitsState", "bool", "Axis axis"},
            {"getSoftLimitValue", "float", "Direction direction, Axis axis"},
            {"getToolDiameter", "float", "int toolNumber"},
            {"getToolDiameterWear", "float", "int toolNumber"},
            {"getToolLength", "float", "int toolNumber"},
            {"getToolOffset", "List<float>(6)", "int toolNumber"},
            {"getToolWearOffset", "List<float>(6)", "int toolNumber"},
            {"getVelocityIOSignalValue", "float", "IOFunctionId signalFunction, int index = 0"},
            {"getWorkOffset", "List<float>(6)", "int workOffsetIndex"},
            {"makePointsDbgFile", "void", "string comment"},
            {"moveAxisIncremental", "void", "Axis axis, float distance, float velocity"},
            {"moveToPosition", "void", "CoordMode coordMode, List<float>(6) position, float velocity"},
            {"openGCodeFile", "void", "string filePath"},
            {"openLaserImage", "void", "string filePath"},
            {"parallelMoveToPosition", "void", "CoordMode coordMode, Axis axis, float position, float velocity"},
            {"runPyAction", "void", "string name"},
            {"setAxisProgPosition", "void", "Axis axis, float value"},
            {"setCurrentWorkOffset", "void", "List<float>(6) workOffsetValues"},
            {"setFeedrate", "void", "float feedrate"},
            {"setFloodState", "void", "FloodState state"},
            {"setFRO", "void", "int FRO"},
            {"setGCodeCurrentLineNumber", "void", "int number"},
            {"setJogMode", "void", "JogMode mode"},
            {"setJogSpeed", "void", "float speed"},
            {"setJogStep", "void", "float step"},
            {"setLaserImgBrightness", "void", "int brightness"},
            {"setLaserImgBWThreshold", "void", "int threshold"},
            {"setLaserImgColorMode", "void", "ImgColorMode colorMode"},
            {"setLaserImgContrast", "void", "int contrast"},
            {"setLaserImgHeight", "void", "float height"},
            {"setLaserImgPixelSize", "void", "float pixel"},
            {"setLaserImgWidth", "void", "float width"},
            {"setLaserKeepAspectRatio", "void", "bool keepAspectRatio"},
            {"setLaserManualOut", "void", "float out"},
            {"setLaserMode", "void", "LaserMode mode"},
            {"setLaserPowerCurve", "void", "float grayLevel_1, float voltage_1, float grayLevel_2, float voltage_2"},
            {"setLaserRasterOrientation", "void", "RasterOrientation orientation"},
            {"setMachineParam", "void", "int paramNumber, float value"},
            {"setMistState", "void", "MistState state"},
            {"setSelectedToolNumber", "void", "int toolNumber"},
            {"setSoftLimitsState", "void", "Axis axis, bool state"},
            {"setSpindleSpeed", "void", "float spindleSpeed"},
            {"setSpindleState", "void", "SpindleState spindleState"},
            {"setSpindleToolNumber", "void", "int toolNumber"},
            {"setSRO", "void", "int SRO"},
            {"setTangentialAxisEnable", "void", "bool enable"},
            {"setThcState", "void", "ThcState state"},
            {"setToolDiameter", "void", "int toolNumber, float toolDiameter"},
            {"setToolDiameterWear", "void", "int toolNumber, float toolDiameterWear"},
            {"setToolLength", "void", "int toolNumber, float toolLength"},
            {"setToolOffset", "void", "int toolNumber, List<float>(6) toolOffset"},
            {"setToolOffsetNumber", "void", "int toolNumber"},
            {"setToolWearOffset", "void", "int toolNumber, List<float>(6) toolOffsetWear"},
            {"setTrajectoryPause", "void", "bool pauseON"},
            {"setWorkOffset", "void", "int workOffsetIndex, List<float>(6) workOffsetValues"},
            {"setWorkOffsetNumber", "void", "int workOffsetIndex"},
            {"waitForSpindleSetSpeed", "void", "int timeout_sec"},
            {"waitForZeroVelocity", "bool", "float timeout = 0"},
    };
    addSignatures(prompts, rows);
    // Merges the groups by return type and the table into one alphabetical list, ignoring case.
    // allPrompts() sorts its own copy again once the dynamic rows are in.
    prompts.sort(Qt::CaseInsensitive);
}

// Adds nothing to prompts: what this popup offers depends on the widget type set later, and comes
// from dynamicPrompts().
SyntaxPrompterGui::SyntaxPrompterGui(QWidget *parent) : SyntaxPrompter(parent) { }

QString SyntaxPrompterGui::toCamelCase(const QString &name)
{
    QString result;
    // Only blanks separate pieces, so "on-off" becomes "On-off". Two blanks in a row give an empty
    // piece between them: "Work  offset" splits into "Work", "" and "offset" and yields
    // "WorkOffset".
    for (const QString &piece : name.split(QLatin1Char(' '))) {
        QString word = piece.toLower();
        // An empty piece has no first character to change.
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
        result += word;
    }
    return result;
}

// Runs again on each allPrompts() call, so the rows follow the screen and the widget type set at
// that time. The widget id plays no part in the choice of rows. The order in which rows are added
// does not matter, as allPrompts() sorts them.
QStringList SyntaxPrompterGui::dynamicPrompts()
{
    QStringList rows;
    const OutsideManager &screen = OutsideManager::getInstance();
    // "gui" stands for the screen itself. The ids are added as plain rows without a signature; one
    // that contains no blank is inserted whole. The early return keeps the attribute functions
    // below out of this list.
    if (m_widgetTypeStr == QLatin1String("gui")) {
        rows << QStringLiteral("getIds  -  List<str> getIds()");
        rows += screen.getWidgetIds();
        return rows;
    }
    // Without a type there is nothing to look up, and only the three general rows at the end are
    // offered.
    const QList<QPair<QString, QString>> attributes
            = m_widgetTypeStr.isEmpty() ? QList<QPair<QString, QString>>() : screen.getAttributeList(m_widgetTypeStr);
    for (const auto &attribute : attributes) {
        // A nameless attribute would otherwise produce functions called just "set" and "get".
        if (attribute.first.isEmpty())
            continue;
        const QString w = toCamelCase(attribute.first);
        const QString &t = attribute.second;
        // An attribute "LED interval" of type "int" gives "setLedInterval  -  void setLedInterval(
        // int v )", and choosing it inserts "setLedInterval( int v )".
        rows << QStringLiteral("set") + w + QStringLiteral("  -  void set") + w + QStringLiteral("( ") + t
                        + QStringLiteral(" v )");
        // Here the attribute's type stands before the cut, as the return type. For the same
        // attribute the row is "getLedInterval  -  int getLedInterval()", inserted as
        // "getLedInterval()".
        rows << QStringLiteral("get") + w + QStringLiteral("  -  ") + t + QStringLiteral(" get") + w
                        + QStringLiteral("()");
    }
    // Offered for any type other than "gui", whether or not it has attributes of its own. These
    // reach an attribute by its name, passed as an argument.
    rows << QStringLiteral("getAttribute  -  variant getAttribute( str attribName )")
         << QStringLiteral("setAttribute  -  void setAttribute( str attribName, variant value )")
         << QStringLiteral("getAttributes  -  void getAttributes()");
    return rows;
}
