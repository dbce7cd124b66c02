#pragma once

#include "screeneditor/tablewidgetsfactory.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <functional>

class EditGuiWidgetBase;
class QCheckBox;
class QComboBox;
class QDrag;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QSplitter;
class QVBoxLayout;
class ScreenManager;
class TableWidget;
class WidgetTreeWidget;

// The screen editor's window: its own controls (always on top, the editor password, the main
// layout's kind, save and save as), the widget palette to drag from, the tree of the screen's
// widgets and the property table of the selection. It changes no widget itself: the screen
// manager acts on its requests and the screen's layouts take the palette's drops. One window for
// the program, shown while a screen is edited.
class EditGuiDialog : public QDialog
{
    Q_OBJECT
public:
    // The program's window, made hidden on the first call.
    static EditGuiDialog *instance();
    // Deletes the program's window (the main window does so when it goes).
    static void destroyInstance();

    explicit EditGuiDialog(QWidget *parent = nullptr);
    ~EditGuiDialog() override;

    // Joins the window to the screen manager that owns the edited screen: its requests go there,
    // and the window follows the manager's edit mode, main layout and selection.
    void attach(ScreenManager *manager);

    void fillPalette();
    void setMainLayoutType(int kind);
    void showMainLayoutType(int kind);
    int askSaveScreen();
    void closeWithoutRequest();
    void bringToFront();
    void setCopyDrag(bool on);
    void readSettings();
    void writeSettings();

    // The drag payload of a palette item: the new-widget flag, the type string, the hot spot.
    static QByteArray dragPayload(const QString &typeStr, QPoint hotSpot);

    const QVector<EditGuiWidgetBase *> &paletteEntries() const { return palette; }
    TableWidget *propertyTable() const;
    WidgetTreeWidget *treeWidget() const { return tree; }
    QComboBox *mainLayoutBox() const { return cbMainLayoutSel; }
    QSplitter *splitter() const { return split; }
    QWidget *paletteContents() const { return paletteArea; }
    const TableWidgetsFactory &factory() const { return widgetsFactory; }

    // Runs a palette drag; tests replace it to drop the payload where they want.
    static std::function<Qt::DropAction(QDrag *)> dragRunner;
    // Answers the save prompt; tests replace it.
    std::function<int()> askSave;

Q_SIGNALS:
    void changeLayout_SIG(int type, bool guiOperUndo = false);
    void saveScreen_SIG();
    void saveAsScreen_SIG(QString name);
    void closeRequest_SIG();
    void showScriptEditor_SIG(QString path);
    void focusOnWidget_SIG();

public Q_SLOTS:
    void setFreeLayout_SLOT();
    void setHorizontalLayout_SLOT();
    void setVerticalLayout_SLOT();
    void setGridLayout_SLOT();
    void setFormLayout_SLOT();
    void cbMainLayoutIndexChanged_SLOT(int index);
    void setTreeRoot_SLOT(QWidget *widget);
    void setWindowAlwaysOnTop_SLOT(bool v);
    void onTopCBChanged_SLOT(int v);
    void saveBClicked_SLOT();
    void saveAsBClicked_SLOT();
    void focusOnWidget_SLOT();
    void setPasswordClicked_SLOT();
    // Escape: the same request to leave edit mode as the close button, never a bare hide that
    // would leave the screen in edit mode.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildForm();
    // The window's texts in the language in force (the palette's captions name widget types and
    // stay as they are).
    void retranslate();
    void replaceTable();
    EditGuiWidgetBase *entryAt(QPoint windowPos) const;

    QVector<EditGuiWidgetBase *> palette;
    QPointer<TableWidget> table;
    TableWidgetsFactory widgetsFactory;
    bool askBeforeClose = false;

    QSplitter *split = nullptr;
    QCheckBox *onTop = nullptr;
    QPushButton *passwordB = nullptr;
    QLabel *lbMainLayoutSel = nullptr;
    QComboBox *cbMainLayoutSel = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *paletteArea = nullptr;
    QVBoxLayout *paletteLayout = nullptr;
    QPushButton *saveB = nullptr;
    QPushButton *saveAsB = nullptr;
    WidgetTreeWidget *tree = nullptr;
    QPointer<ScreenManager> manager;
};
