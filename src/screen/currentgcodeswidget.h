#pragma once

#include "screen/widgetbase.h"

#include <QFont>
#include <QLabel>

class Engine;

// The screen label that shows the interpreter's active modal state as one line of G-code words
// (motion mode, plane, distance mode, units, tool, tool length offset, path tolerance, feed,
// spindle speed) from the parameter store, rebuilt whenever one of those parameters changes.
// Each word shows its value with its fraction where it has one (G59.1, G38.2, G64P0.01).
class CurrentGcodesWidget : public QLabel, public WidgetBase
{
    Q_OBJECT
public:
    // Works on the program's engine unless given another (tests).
    explicit CurrentGcodesWidget(QWidget *parent = nullptr, Engine *engine = nullptr);

    void initJson() override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;

    void updateText();
    // The word of one parameter, ending with a space.
    QString paramToText(int nr) const;
    // The shown parameters, in the order of their words.
    static const QList<int> &shownParams();
    // A number as the words show it: up to four decimals, no trailing zeros.
    static QString numberText(double v);

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void setFont(const QFont &data, bool toJson = true);
    void setHorizontalAlignment(Qt::Alignment data, bool toJson = true);
    void setVerticalAlignment(Qt::Alignment data, bool toJson = true);

private:
    Engine *m_engine = nullptr;
};
