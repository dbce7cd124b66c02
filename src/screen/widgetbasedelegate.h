#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

class WidgetBase;

// Where the script of an output binding lies: the profile's or the current screen's scripts folder.
enum ScriptLocation : int32_t {
    Profile = 0,
    Screen = 1,
};

struct ScriptNameAndLocation
{
    QString scriptName;
    ScriptLocation location = Profile;
};

// Binding record keys and the texts of unset targets, shared by the widgets and the editor.
namespace bindingkeys {
inline const QString inputs = QStringLiteral("inputs");
inline const QString outputs = QStringLiteral("outputs");
inline const QString id = QStringLiteral("id");
inline const QString sigDesc = QStringLiteral("sigDesc");
inline const QString pinDesc = QStringLiteral("pinDesc");
inline const QString paramNr = QStringLiteral("paramNr");
inline const QString scriptName = QStringLiteral("scriptName");
inline const QString scriptLocation = QStringLiteral("scriptLocation");
inline const QString ssosb = QStringLiteral("ssosb");
QString unsetPinText();    // the unset pin descriptor's text, IP;-1;dig;out;-1
QString unsetSignalText(); // the unset signal descriptor's function text, none;-1
} // namespace bindingkeys

// The handle through which the screen editor reads one widget's store and binding records
// without knowing the widget's class. Holds a plain pointer: it must not be used after its
// widget is gone.
class WidgetBaseDelegate
{
public:
    explicit WidgetBaseDelegate(WidgetBase *w) : widget(w) { }

    QString getString(const QString &key) const;
    int getInt(const QString &key) const;
    bool getBool(const QString &key) const;
    QColor getColor(const QString &key) const;
    QString getId() const;
    QJsonObject toJson() const;
    void updateParent() const;

    int getInputId(const QString &property) const;
    int getInputParamNr(const QString &property) const;
    QString getInputPinDesc(const QString &property) const;
    QString getInputSigDesc(const QString &property) const;

    int getOutputId(const QString &event) const;
    int getOutputParamNr(const QString &event) const;
    QString getOutputPinDesc(const QString &event) const;
    ScriptNameAndLocation getOutputScript(const QString &event) const;
    bool getOutputSsosb(const QString &event) const;

    void resetInputTargets(const QString &property) const;
    void resetOutputTargets(const QString &event) const;

    WidgetBase *getWidget() const { return widget; }

    // The screen editor's clipboard: the definitions of the widgets copied or cut last.
    // Kept across screen loads; GUI thread only.
    static QList<QJsonObject> clipboard;

private:
    QJsonObject inputRecord(const QString &property) const;
    QJsonObject outputRecord(const QString &event) const;

    WidgetBase *const widget;
};

// Converts a JSON number to int the way screen files mean it: truncated toward zero, clamped to
// [lo, hi]; a value that is no finite number gives `fallback`.
int jsonNumberToInt(double v, int lo, int hi, int fallback);

// The largest magnitude of a range end or step (minimum, maximum, single and page step) that the
// sliders, dials and progress bars take. Qt computes "maximum - minimum" and positions scaled by
// the range in int; with the ends anywhere in int that overflows (a slider from -2147483648 to
// 0 stops the program with a division fault while it paints). The widest sum Qt forms is a
// position plus a step less the minimum (a wrapping dial turned by the wheel, the dial's
// drawing): three times this bound, which stays within int. Far beyond any real range.
constexpr int kMaxRangeMagnitude = 500000000;
// The value within [-kMaxRangeMagnitude, kMaxRangeMagnitude].
int boundedRangeValue(int v);
// A range end or step read from a screen file: jsonNumberToInt within the bound, 0 for no number.
int jsonRangeValue(const QJsonValue &v);

// The stored form of a colour in screen files: its opaque RGB value 0xFFRRGGBB as a signed 32-bit
// number, and back from its low 24 bits, always opaque (a missing key reads 0, black).
int colorToJson(const QColor &color);
QColor colorFromJson(const QJsonValue &value);
