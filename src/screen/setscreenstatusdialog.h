#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class ScreenManager;

// Shows the progress of one screen set-up: the screen's name and one check box per step, the
// current step in bold, finished steps ticked. Deletes itself when the set-up ends.
class SetScreenStatusDialog : public QDialog
{
    Q_OBJECT
public:
    SetScreenStatusDialog(ScreenManager *manager, QWidget *parent = nullptr);

    void setScreenName(const QString &name);
    QCheckBox *stepBox(int i) const;
    QLabel *nameLabel() const { return nameL; }

public Q_SLOTS:
    void loadGuiFileFinished_SLOT();
    void setGuiColorsFinished_SLOT();
    // A long build shows how far it is in the step's text until the step ends.
    void creatingGuiWidgetsProgress_SLOT(int built, int total);
    void creatingGuiWidgetsAndLayoutsFinished_SLOT();
    void setGuiStylesFinished_SLOT();
    void renderGuiFinished_SLOT();
    void updateGuiPycFinished_SLOT();
    void setScreenFinished_SLOT();

private:
    void finish(QCheckBox *done, QCheckBox *next);

    QLabel *nameL = nullptr;
    // What the texts show, again in a new language: the screen, the widgets built of how many
    // (-1: no count under way).
    QString m_name;
    int m_built = -1;
    int m_total = 0;
    QCheckBox *loadCB = nullptr;
    QCheckBox *colorsCB = nullptr;
    QCheckBox *creatingCB = nullptr;
    QCheckBox *stylesCB = nullptr;
    QCheckBox *renderCB = nullptr;
    QCheckBox *updatePyCB = nullptr;
};
