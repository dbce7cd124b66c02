/*
 * Applies text, font, icon and icon size to a button and mirrors them into the widget's JSON
 * store. Each setter changes the button first with its signals blocked, then writes the store when
 * asked to. Loading a definition runs through the same setters with storing on, so the store ends
 * up holding what was applied, apart from an icon that could not be shown.
 */
#include "screen/buttonwidgetcore.h"

#include "base/ui/fonttext.h"
#include "screen/storedpicture.h"
#include "screen/widgetkeys.h"

#include <QDataStream>
#include <QSignalBlocker>

namespace {
using widgetkeys::kDisplayFormat;
using widgetkeys::kFont;
using widgetkeys::kText;
const QString kIcon = QStringLiteral("icon");
const QString kIconWidth = QStringLiteral("icon width");
const QString kIconHeight = QStringLiteral("icon height");

int iconSideFromJson(const QJsonValue &v)
{
    // A missing or non-numeric value reads as 0.0, so it ends as side 0.
    return jsonNumberToInt(v.toDouble(), 0, QWIDGETSIZE_MAX, 0);
}
} // namespace

ButtonWidgetCore::ButtonWidgetCore(QAbstractButton *button, WidgetBase *base)
    : clicked(base, ButtonOutputBinding::Clicked), pressed(base, ButtonOutputBinding::Pressed),
      released(base, ButtonOutputBinding::Released), m_button(button), m_base(base)
{ }

QString ButtonWidgetCore::encodeIcon(const QIcon &icon)
{
    // The stream holds binary data; Base64 turns it into plain ASCII that fits a JSON string.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    return QString::fromLatin1(bytes.toBase64());
}

QIcon ButtonWidgetCore::decodeIcon(const QString &text)
{
    QIcon icon;
    // The returned status is dropped here; applyKeys calls readIcon itself because it has to tell
    // a readable icon from a refused one.
    storedpicture::readIcon(text, icon, QString());
    return icon;
}

void ButtonWidgetCore::setText(const QString &data, bool toJson)
{
    const QSignalBlocker blocker(m_button);
    m_button->setText(data);
    if (toJson)
        m_base->setJsonValue(kText, data);
}

void ButtonWidgetCore::setFont(const QFont &data, bool toJson)
{
    const QSignalBlocker blocker(m_button);
    // The button gets the font that shownFont makes of the request, while the store gets the
    // request itself, so the two may differ.
    m_button->setFont(m_base->shownFont(data));
    if (toJson)
        m_base->setJsonValue(kFont, data.toString());
}

void ButtonWidgetCore::setIcon(const QIcon &data, bool toJson)
{
    const QSignalBlocker blocker(m_button);
    m_button->setIcon(data);
    // Encoded from the button's icon after the change, as initJson does.
    if (toJson)
        m_base->setJsonValue(kIcon, encodeIcon(m_button->icon()));
}

void ButtonWidgetCore::setIconWidth(int data, bool toJson)
{
    const QSignalBlocker blocker(m_button);
    QSize s = m_button->iconSize();
    // The size is read first so that the height survives. A width of -5 becomes 0, and the store
    // receives the size read back from the button, not the number passed in.
    s.setWidth(qBound(0, data, QWIDGETSIZE_MAX));
    m_button->setIconSize(s);
    if (toJson)
        m_base->setJsonValue(kIconWidth, m_button->iconSize().width());
}

void ButtonWidgetCore::setIconHeight(int data, bool toJson)
{
    const QSignalBlocker blocker(m_button);
    QSize s = m_button->iconSize();
    s.setHeight(qBound(0, data, QWIDGETSIZE_MAX));
    m_button->setIconSize(s);
    if (toJson)
        m_base->setJsonValue(kIconHeight, m_button->iconSize().height());
}

void ButtonWidgetCore::showText(const QString &text)
{
    const QSignalBlocker blocker(m_button);
    m_button->setText(text);
}

void ButtonWidgetCore::initJson(const QString &displayFormat)
{
    m_base->setJsonValue(kText, m_button->text());
    m_base->setJsonValue(kDisplayFormat, displayFormat);
    m_base->setJsonValue(kFont, m_button->font().toString());
    m_base->setJsonValue(kIcon, encodeIcon(m_button->icon()));
    m_base->setJsonValue(kIconWidth, m_button->iconSize().width());
    m_base->setJsonValue(kIconHeight, m_button->iconSize().height());
}

void ButtonWidgetCore::applyKeys(const QJsonObject &json, const std::function<void(const QString &)> &setDisplayFormat)
{
    setText(json.value(kText).toString(), true);
    // Goes through the caller's function because the display format belongs to the widget, not to
    // the button held here.
    setDisplayFormat(json.value(kDisplayFormat).toString());
    QFont f;
    // A font text that cannot be read leaves both the button's font and the stored one alone.
    if (fontFromText(json.value(kFont).toString(), f))
        setFont(f, true);
    const QString icon = json.value(kIcon).toString();
    // An empty or missing icon text changes neither the button's icon nor the store.
    if (!icon.isEmpty()) {
        QIcon decoded;
        if (storedpicture::readIcon(icon, decoded, m_base->getId()) == storedpicture::Status::Ok) {
            setIcon(decoded, true);
        } else {
            // Not shown, but kept as stored: an icon refused over the limit, or one that did not
            // decode here, is saved again as it came.
            setIcon(QIcon(), false);
            m_base->setJsonValue(kIcon, icon);
        }
    }
    // Unlike the font and the icon, the sizes have no guard: a definition without these keys sets
    // both sides to 0.
    setIconWidth(iconSideFromJson(json.value(kIconWidth)), true);
    setIconHeight(iconSideFromJson(json.value(kIconHeight)), true);
}
