/*
 * Shows a text or a picture on a screen and keeps the widget's JSON store in step with it. The
 * setters apply a value to the label and write it to the store only when toJson is true. The
 * setTextInput overloads format a delivered machine value and show it without touching the store.
 * Given texts pass through SheetPictures::textFor before QLabel gets them. fromJson replays a
 * description through the setters and loads the binding last, because that step needs the display
 * format and the binding records.
 */
#include "screen/label.h"

#include "base/ui/fonttext.h"
#include "screen/sheetpictures.h"
#include "screen/storedpicture.h"
#include "screen/widgetkeys.h"

#include <QBuffer>
#include <QDataStream>
#include <QSignalBlocker>

namespace {

using widgetkeys::kDisplayFormat;
using widgetkeys::kFont;
using widgetkeys::kText;
const QString kWordWrap = QStringLiteral("word wrap");
using widgetkeys::kHAlign;
using widgetkeys::kVAlign;
const QString kPixmap = QStringLiteral("pixmap");
const QString kScaleMode = QStringLiteral("scale mode");

using widgetkeys::kHMask;
using widgetkeys::kVMask;

// A missing or non-numeric value reads as 0.0 and so gives no alignment bits.
int alignmentBitsFromJson(const QJsonValue &v)
{
    return jsonNumberToInt(v.toDouble(), 0, INT_MAX, 0);
}

} // namespace

Label::Label(QWidget *parent) : QPixmapAspectLabel(parent)
{
    blockKeyEventsDefault = false;
    // The widget goes in twice: as the WidgetBase whose store holds the record, and as the QObject
    // whose end also ends the adapter connection. The record lies under "inputs", so its key does
    // not clash with the typed text under the same key.
    m_textInput = std::make_unique<InputBinding>(this, this, kText, kText, InputKind::Text, textInputTargets(this));
    makeUniqueId();
}

Label::~Label() = default;

// Base64 is plain ASCII, so the Latin-1 conversion loses nothing. A null pixmap would still give a
// non-empty text, hence the callers store an empty string when no pixmap is shown.
QString Label::encodePixmap(const QPixmap &pixmap)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << pixmap;
    return QString::fromLatin1(bytes.toBase64());
}

// The read status is dropped here; fromJson calls readPixmap itself because it must tell a failed
// read from a good one.
QPixmap Label::decodePixmap(const QString &text)
{
    QPixmap pixmap;
    storedpicture::readPixmap(text, pixmap, QString());
    return pixmap;
}

void Label::initJson()
{
    WidgetBase::initJson();
    setText(QStringLiteral("TextLabel"), true);
    setJsonValue(kDisplayFormat, getDisplayFormat());
    setJsonValue(kFont, QWidget::font().toString());
    setJsonValue(kWordWrap, wordWrap());
    // Both keys get the combined flags: left and vertically centred is 1 | 128 = 129 under each.
    // When read back, each setter keeps only its own half.
    setJsonValue(kHAlign, static_cast<int>(alignment()));
    setJsonValue(kVAlign, static_cast<int>(alignment()));
    const QPixmap *shown = shownPixmap();
    setJsonValue(kPixmap, shown ? encodePixmap(*shown) : QString());
    setJsonValue(QStringLiteral("typeStr"), QStringLiteral("Label"));
}

void Label::fromJson(const QJsonObject &json)
{
    WidgetBase::fromJson(json);
    // A definition without a pixmap shows none: a pixmap shown before goes, so that the text is
    // shown again (setting a label's unchanged text would keep the pixmap).
    const QString pix = json.value(kPixmap).toString();
    if (pix.isEmpty() && shownPixmap()) {
        QPixmapAspectLabel::setPixmap(QPixmap());
        clear();
        setJsonValue(kPixmap, QString());
    }
    setText(json.value(kText).toString(), true);
    setDisplayFormat(json.value(kDisplayFormat).toString(), true);
    QFont f;
    // A font text that cannot be read leaves the present font in place.
    if (fontFromText(json.value(kFont).toString(), f))
        setFont(f, true);
    setWordWrap(json.value(kWordWrap).toBool(), true);
    setHorizontalAlignment(Qt::Alignment(alignmentBitsFromJson(json.value(kHAlign))), true);
    setVerticalAlignment(Qt::Alignment(alignmentBitsFromJson(json.value(kVAlign))), true);
    // Comes after the text because a QLabel holds one content at a time, and the picture has to
    // replace the text.
    if (!pix.isEmpty()) {
        QPixmap decoded;
        if (storedpicture::readPixmap(pix, decoded, getId()) == storedpicture::Status::Ok) {
            setPixmap(decoded, true);
        } else {
            // Not shown, but kept as stored: a picture refused over the limit, or one that did
            // not decode here (short of memory), is saved again as it came.
            setPixmap(QPixmap(), false);
            setJsonValue(kPixmap, pix);
        }
    }
    // A mode the label does not know shows the pixmap at its own size.
    const int mode = jsonNumberToInt(json.value(kScaleMode).toDouble(), INT_MIN, INT_MAX, 0);
    // The store gets the mode in force, so an unknown number is not saved again.
    setScaleMode(mode >= None && mode <= KeepAspect ? LabelPixScaling(mode) : None, true);
    // The binding records come from the object: their members the label does not use stay.
    setJsonValue(bindingkeys::inputs, json.value(bindingkeys::inputs));
    // Reads the records stored just above, so it must follow them. A current value replaces the
    // text on show, but not the stored one. Without a record the id is 0 and the parameter number
    // -1.
    m_textInput->loadFromStore();
}

void Label::makeUniqueId()
{
    makeUniqueIdWithPrefix(QStringLiteral("Label_"));
}

int Label::getTextId()
{
    return m_textInput->getId();
}

// Reads no current value, unlike loadFromStore: for a plain id the old text stays until the
// adapter's next change signal.
void Label::setTextId(int id, bool init, IOSignalDescriptor sigDesc, IOPinDescriptor pinDesc, int paramNr)
{
    m_textInput->setId(id, init, sigDesc, pinDesc, paramNr);
}

// The text is shown as given, without the display format, which serves bound values.
void Label::setText(const QString &data, bool toJson)
{
    // A rich text's pictures reach Qt only through their check; the file keeps the text as written.
    showText(data);
    if (toJson)
        setJsonValue(kText, data);
}

void Label::setDisplayFormat(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    parseDisplayFormat(data);
    if (toJson)
        setJsonValue(kDisplayFormat, data);
}

void Label::setFont(const QFont &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // The label may show another font than the one asked for; the store keeps the one asked for.
    QLabel::setFont(shownFont(data));
    if (toJson)
        setJsonValue(kFont, data.toString());
}

void Label::setWordWrap(bool data, bool toJson)
{
    const QSignalBlocker blocker(this);
    QLabel::setWordWrap(data);
    if (toJson)
        setJsonValue(kWordWrap, data);
}

void Label::setHorizontalAlignment(Qt::Alignment data, bool toJson)
{
    const QSignalBlocker blocker(this);
    // Replaces the horizontal half and keeps the vertical one: right (2) set on left and centred
    // (129) gives 2 | 128 = 130.
    setAlignment(Qt::Alignment((int(data) & kHMask) | (int(alignment()) & kVMask)));
    if (toJson)
        setJsonValue(kHAlign, static_cast<int>(data));
}

void Label::setVerticalAlignment(Qt::Alignment data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setAlignment(Qt::Alignment((int(data) & kVMask) | (int(alignment()) & kHMask)));
    if (toJson)
        setJsonValue(kVAlign, static_cast<int>(data));
}

void Label::setPixmap(const QPixmap &data, bool toJson)
{
    const QSignalBlocker blocker(this);
    QPixmapAspectLabel::setPixmap(data);
    if (toJson) {
        const QPixmap *shown = shownPixmap();
        // Encodes what the label holds after the call, not the argument. An empty text is what
        // fromJson reads as no pixmap.
        setJsonValue(kPixmap, shown ? encodePixmap(*shown) : QString());
    }
}

void Label::setScaleMode(QPixmapAspectLabel::LabelPixScaling data, bool toJson)
{
    const QSignalBlocker blocker(this);
    setPixScaling(data);
    if (toJson)
        setJsonValue(kScaleMode, static_cast<int>(data));
}

// Leaves the store alone, so that bound values never overwrite the designer's text in it.
void Label::showText(const QString &text)
{
    const QSignalBlocker blocker(this);
    m_givenText = text;
    QLabel::setText(SheetPictures::textFor(this, text));
}

void Label::setShownText(const QString &text)
{
    showText(text);
}

void Label::setCheckedTextFormat(Qt::TextFormat format)
{
    if (format == textFormat())
        return;
    const QSignalBlocker blocker(this);
    // Without a text while the format changes: Qt would read the text it has in the new format.
    QLabel::setText(QString());
    QLabel::setTextFormat(format);
    // The check runs after the format is set, since it is handed the label itself, and on the text
    // as given, not on the result of an earlier check.
    QLabel::setText(SheetPictures::textFor(this, m_givenText));
}

void Label::setTextInput(const QString &data)
{
    showText(displayFormat().show(data));
}

void Label::setTextInput(int data)
{
    showText(displayFormat().show(data));
}

// Keeps the delivered type: widened to double first, 0.1f would be about 0.10000000149.
void Label::setTextInput(float data)
{
    showText(displayFormat().show(data));
}

void Label::setTextInput(double data)
{
    showText(displayFormat().show(data));
}

// Pin values come by the binding router (id 530), not by a change signal of the adapter.
void Label::setTextInput(const IOPinDescVal &data)
{
    showText(displayFormat().show(data));
}

void Label::setTextInput(const IOSigDescVal &data)
{
    showText(displayFormat().show(data));
}

void Label::setTextInput(const Param &data)
{
    showText(displayFormat().show(data));
}
