#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The find and replace dialog of the text editors: gathers the texts and options and announces
// each button press; the editor window does the searching. Its texts follow a change of language.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchDialog(QWidget *parent = nullptr);

    QLineEdit *findLineEdit = nullptr;
    QLineEdit *replaceLineEdit = nullptr;
    QPushButton *findNextBtn = nullptr;
    QPushButton *findAllBtn = nullptr;
    QPushButton *replaceNextBtn = nullptr;
    QPushButton *replaceAllBtn = nullptr;
    QCheckBox *caseSensitiveCB = nullptr;
    QRadioButton *forwardRadio = nullptr;
    QRadioButton *backwardRadio = nullptr;
    QPushButton *cancelBtn = nullptr;

Q_SIGNALS:
    void find_SIG(QString findString, bool upward, bool findAll, bool caseSensitive);
    void replace_SIG(QString findString, QString replaceString, bool upward, bool findAll, bool caseSensitive);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_findLabel = nullptr;
    QLabel *m_replaceLabel = nullptr;
    QGroupBox *m_direction = nullptr;
};
