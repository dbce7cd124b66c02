#pragma once

#include "screen/buttonoutputbinding.h"
#include "screen/widgetbase.h"
#include "screeneditor/tablewidgetsfactory.h"

#include <QAbstractButton>
#include <QFont>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QString>
#include <functional>

// What the push button and the tool button share: their text, font and icon keys with the
// setters behind them, and their three event outputs. The button classes keep their own Qt
// signals and slots and forward to this.
class ButtonWidgetCore
{
public:
    ButtonWidgetCore(QAbstractButton *button, WidgetBase *base);

    void setText(const QString &data, bool toJson);
    void setFont(const QFont &data, bool toJson);
    void setIcon(const QIcon &data, bool toJson);
    void setIconWidth(int data, bool toJson);
    void setIconHeight(int data, bool toJson);
    // Shows a bound value's text (signals blocked, nothing stored).
    void showText(const QString &text);

    // Stores "text", "display format", "font", "icon", "icon width" and "icon height".
    void initJson(const QString &displayFormat);
    // Applies and stores the same keys in that order (the display format through the widget).
    void applyKeys(const QJsonObject &json, const std::function<void(const QString &)> &setDisplayFormat);

    // The stored "icon" text of an icon (Base64 of its data stream), and back.
    static QString encodeIcon(const QIcon &icon);
    static QIcon decodeIcon(const QString &text);

    // The button's rows after the class header: text, display format, font, icon and its size.
    template<class B>
    void appendPropertyRows(B *b, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
    {
        const auto d = m_base->getDelegate();
        WidgetBase::appendEditorRow(
                rows, QStringLiteral("text"),
                f.makeLineEditWidget(
                        QStringLiteral("text"), d, [b](const QString &v, bool j) { b->setText(v, j); }, parent));
        WidgetBase::appendEditorRow(rows, QStringLiteral("display format"),
                                    f.makeLineEditWidget(
                                            QStringLiteral("display format"), d,
                                            [b](const QString &v, bool j) { b->setDisplayFormat(v, j); }, parent));
        WidgetBase::appendEditorRow(
                rows, QStringLiteral("font"),
                f.makeFontSelectionWidget(
                        QStringLiteral("font"), d, [b](const QFont &v, bool j) { b->setFont(v, j); }, parent));
        WidgetBase::appendEditorRow(
                rows, QStringLiteral("icon"),
                f.makeIconSelectionWidget(
                        QStringLiteral("icon"), d, [b](const QIcon &v, bool j) { b->setIcon(v, j); }, parent));
        WidgetBase::appendEditorRow(
                rows, QStringLiteral("icon width"),
                f.makeSpinBoxWidget(
                        QStringLiteral("icon width"), d, [b](int v, bool j) { b->setIconWidth(v, j); }, parent));
        WidgetBase::appendEditorRow(
                rows, QStringLiteral("icon height"),
                f.makeSpinBoxWidget(
                        QStringLiteral("icon height"), d, [b](int v, bool j) { b->setIconHeight(v, j); }, parent));
    }

    // The text input's row and the three event outputs' rows.
    template<class B>
    void appendBindingRows(B *b, QList<EditorRow> &rows, const TableWidgetsFactory &f, QWidget *parent)
    {
        const auto d = m_base->getDelegate();
        WidgetBase::appendEditorRow(rows, QStringLiteral("Input: text"),
                                    f.makeInputConfWidget(
                                            QStringLiteral("text"), d,
                                            [b](int id, bool init, IOSignalDescriptor s, IOPinDescriptor p, int nr) {
                                                b->setTextId(id, init, s, p, nr);
                                            },
                                            {QStringLiteral("QString"), QStringLiteral("int"), QStringLiteral("float"),
                                             QStringLiteral("double"), QStringLiteral("IOPinDescVal"),
                                             QStringLiteral("IOSigDescVal"), QStringLiteral("Param")},
                                            parent));
        const QStringList types = {QStringLiteral("void"), QStringLiteral("GuiEventScript")};
        WidgetBase::appendEditorRow(rows, QStringLiteral("Output: clicked"),
                                    f.makeOutputConfWidget(
                                            QStringLiteral("clicked"), d,
                                            [b](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                                b->setClickedOutput(id, init, s, p, nr);
                                            },
                                            types, parent));
        WidgetBase::appendEditorRow(rows, QStringLiteral("Output: pressed"),
                                    f.makeOutputConfWidget(
                                            QStringLiteral("pressed"), d,
                                            [b](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                                b->setPressedOutput(id, init, s, p, nr);
                                            },
                                            types, parent));
        WidgetBase::appendEditorRow(rows, QStringLiteral("Output: released"),
                                    f.makeOutputConfWidget(
                                            QStringLiteral("released"), d,
                                            [b](int id, bool init, ScriptNameAndLocation s, IOPinDescriptor p, int nr) {
                                                b->setReleasedOutput(id, init, s, p, nr);
                                            },
                                            types, parent));
    }

    ButtonOutputBinding clicked;
    ButtonOutputBinding pressed;
    ButtonOutputBinding released;

private:
    QAbstractButton *const m_button;
    WidgetBase *const m_base;
};
