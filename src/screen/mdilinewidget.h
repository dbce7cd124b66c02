#pragma once

#include "screen/widgetbase.h"

#include <QSharedPointer>
#include <QWidget>

class Engine;
class MdiHistoryListView;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

// The screen widget in which the operator types one G-code line and runs it as an MDI command.
// The run button is enabled only in E-stop and Idle; the Up key opens the MDI history just above
// the field, and a chosen history line is copied into the field without being run.
class MdiLineWidget : public QWidget, public WidgetBase
{
    Q_OBJECT
public:
    // Works on the program's engine unless given another (tests).
    explicit MdiLineWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~MdiLineWidget() override;

    void initJson() override;
    void makeUniqueId() override;

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *runButton() const { return m_runButton; }
    MdiHistoryListView *historyPopup() const { return m_popup.data(); }
    QStringListModel *historyModel() const { return m_model.data(); }

public Q_SLOTS:
    void fromJson(const QJsonObject &json) override;
    void runMdiButtonClicked_SLOT();
    void engineStateChanged_SLOT();
    void itemSelected_SLOT(int row);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm();
    void retranslate();
    void showHistory();

    Engine *m_engine = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_runButton = nullptr;
    QSharedPointer<MdiHistoryListView> m_popup;
    QSharedPointer<QStringListModel> m_model;
};
