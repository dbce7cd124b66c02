#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;

// The Language menu: one checkable entry per program translation ("Kestrin_<code>.qm") in the
// translations folder, in directory order, named in the language itself, after an entry for the
// program's own language (English), which needs no file. Choosing one loads that language's program
// translation and Qt's own and installs both, so every window retranslates at once; English removes
// them. A choice whose program translation fails to load keeps the current language and its entry
// checked, whether or not Qt has a translation of that language.
class LanguageMenu : public QObject
{
    Q_OBJECT
public:
    // folder: where the program translations are (the program's translations folder).
    LanguageMenu(QMenu *menu, const QString &folder, QObject *parent = nullptr);
    ~LanguageMenu() override;

    // Fills the menu from the folder and applies the entry whose code is startCode, if any.
    void build(const QString &startCode);
    // The language applied last (empty before the first one).
    QString currentLanguage() const { return m_current; }
    QActionGroup *group() const { return m_group; }

    // The entry's text for a language code: the language's own name, shortened for English,
    // Spanish and German.
    static QString displayName(const QString &code);

public Q_SLOTS:
    // Applies the entry's language; true when its program translation loaded, or the entry is the
    // program's own language.
    bool languageChosen_SLOT(QAction *action);

Q_SIGNALS:
    void languageChanged_SIG(QString code);

private:
    void checkCurrent();

    QPointer<QMenu> m_menu;
    QString m_folder;
    QActionGroup *m_group = nullptr;
    // Installed in the application while set.
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<QTranslator> m_programTranslator;
    QString m_current;
};
