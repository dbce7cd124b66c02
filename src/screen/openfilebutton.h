#pragma once

#include "screen/toolbutton.h"

// The screen's open-file button: its main part asks the main window to open a program file (it
// emits the manager's open()), its arrow part shows the shared recent-files menu. It adds no key
// to the tool button's; its caption starts as "Open".
class OpenFileButton : public ToolButton
{
    Q_OBJECT
public:
    explicit OpenFileButton(QWidget *parent = nullptr);

    void initJson() override;
    void fromJson(const QJsonObject &json) override;
    QList<EditorRow> getEditorRows(const TableWidgetsFactory &factory, QWidget *parent) override;
    void makeUniqueId() override;
};
