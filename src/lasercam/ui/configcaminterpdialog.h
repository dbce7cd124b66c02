#pragma once

#include <QDialog>

#include <functional>

class ConfigList;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The cam grinding settings shown when a cam profile is opened: the grinding and go-to-start
// values and the reverse switch. Load checks every field and hands an "interpreter" tree to the
// apply function (the engine applies it and loads the cam file before it returns); a field that
// is no number or out of its range stops Load and applies nothing.
class ConfigCamInterpDialog : public QDialog
{
    Q_OBJECT
public:
    using ApplyFunction = std::function<void(ConfigList *tree)>;
    // Takes the tree (and deletes it once the fields are filled).
    ConfigCamInterpDialog(ConfigList *tree, ApplyFunction apply, QWidget *parent = nullptr);

    QLineEdit *field(const QString &key) const;
    QCheckBox *reverseBox() const { return m_reverse; }
    QPushButton *loadButton() const { return m_load; }

public Q_SLOTS:
    void loadButtonClicked_SLOT();

private:
    void fillFromConfig(ConfigList *tree);

    ApplyFunction m_apply;
    QList<QPair<QString, QLineEdit *>> m_fields;
    QCheckBox *m_reverse = nullptr;
    QPushButton *m_load = nullptr;
};
