#pragma once

#include "screen/formatadd.h"
#include "screen/inputbinding.h"
#include "screen/pixmapscalinglabel.h"
#include "screen/widgetbase.h"

#include <QFont>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <memory>

// The screen's label: a text typed by the screen's designer, set by scripts or following a bound
// machine value through the display format, or a picture stored in the screen file. No outputs.
class Label : public QPixmapAspectLabel, public WidgetBase, public FormatAdd<QLabel>
{
    Q_OBJECT
    // QLabel's own text and format, as a style sheet (qproperty-text, qproperty-textFormat) or a
    // script sets them: the text passes the check of its pictures, and a format set after it checks
    // it again for the way the label shows it then (a plain text can become a rich or a markdown
    // one).
    Q_PROPERTY(QString text READ shownText WRITE setShownText)
    Q_PROPERTY(Qt::TextFormat textFormat READ textFormat WRITE setCheckedTextFormat)
public:
    explicit Label(QWidget *parent = nullptr);
    ~Label() override;

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    // The stored "pixmap" text of a pixmap (Base64 of its data stream), and back (a text that
    // holds no pixmap gives a null one).
    static QString encodePixmap(const QPixmap &pixmap);
    static QPixmap decodePixmap(const QString &text);

    const InputBinding &textInput() const { return *m_textInput; }

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    int getTextId();
    void setTextId(int id, bool init = false, IOSignalDescriptor sigDesc = IOSignalDescriptor(),
                   IOPinDescriptor pinDesc = IOPinDescriptor(), int paramNr = -1);
    void setText(const QString &data, bool toJson = true);
    void setDisplayFormat(const QString &data, bool toJson = true);
    void setFont(const QFont &data, bool toJson = true);
    void setWordWrap(bool data, bool toJson = true);
    void setHorizontalAlignment(Qt::Alignment data, bool toJson = true);
    void setVerticalAlignment(Qt::Alignment data, bool toJson = true);
    void setPixmap(const QPixmap &data, bool toJson = true);
    void setScaleMode(QPixmapAspectLabel::LabelPixScaling data, bool toJson = true);
    void setTextInput(const QString &data);
    void setTextInput(int data);
    void setTextInput(float data);
    void setTextInput(double data);
    void setTextInput(const IOPinDescVal &data);
    void setTextInput(const IOSigDescVal &data);
    void setTextInput(const Param &data);

public:
    // The properties' reading and writing (not slots: a connection reaches the label's own).
    void setShownText(const QString &text);
    // The text as Qt shows it (checked).
    QString shownText() const { return QLabel::text(); }
    void setCheckedTextFormat(Qt::TextFormat format);

private:
    void showText(const QString &text);

    // The text as given, before its check: checked again when the format changes.
    QString m_givenText;

    std::unique_ptr<InputBinding> m_textInput;
};
