#include "mainwindow/languagemenu.h"

#include "config/datapaths.h"
#include "mainwindow/mainwindowlog.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>

namespace {

const char kProgramPrefix[] = "Kestrin_";
const char kSuffix[] = ".qm";
// The language the program's texts are written in: always offered, it needs no translation file.
const char kProgramLanguage[] = "en";

} // namespace

LanguageMenu::LanguageMenu(QMenu *menu, const QString &folder, QObject *parent)
    : QObject(parent), m_menu(menu), m_folder(folder)
{ }

LanguageMenu::~LanguageMenu()
{
    // The translators go with this object; the application must not consult them afterwards.
    if (m_programTranslator)
        QCoreApplication::removeTranslator(m_programTranslator.get());
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

QString LanguageMenu::displayName(const QString &code)
{
    const QString name = QLocale(code).nativeLanguageName();
    if (name.contains(QLatin1String("English")))
        return QStringLiteral("English");
    if (name.contains(QString::fromUtf8("español")))
        return QString::fromUtf8("español");
    if (name.contains(QLatin1String("deutsch"), Qt::CaseInsensitive))
        return QStringLiteral("Deutsch");
    return name;
}

void LanguageMenu::build(const QString &startCode)
{
    if (!m_menu)
        return;
    const QStringList files = QDir(m_folder).entryList(
            QStringList{QString::fromLatin1(kProgramPrefix) + QLatin1Char('*') + QLatin1String(kSuffix)},
            QDir::NoFilter, QDir::Unsorted);
    QStringList codes;
    for (QString code : files) {
        code.remove(QLatin1String(kProgramPrefix));
        code.remove(QLatin1String(kSuffix));
        codes << code;
    }
    // The program's own language leads the menu when no file of its own stands for it: it is the
    // way back from any translation.
    if (!codes.contains(QLatin1String(kProgramLanguage)))
        codes.prepend(QLatin1String(kProgramLanguage));
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    QAction *start = nullptr;
    for (const QString &code : qAsConst(codes)) {
        auto *action = new QAction(displayName(code), m_menu);
        action->setCheckable(true);
        action->setData(code);
        m_menu->addAction(action);
        m_group->addAction(action);
        if (code == startCode)
            start = action;
    }
    connect(m_group, SIGNAL(triggered(QAction *)), this, SLOT(languageChosen_SLOT(QAction *)));
    if (start)
        languageChosen_SLOT(start);
}

bool LanguageMenu::languageChosen_SLOT(QAction *action)
{
    if (!action)
        return false;
    const QString code = action->data().toString();
    // Loaded into fresh translators first: a failed choice leaves the installed texts alone.
    auto qt = std::make_unique<QTranslator>();
    auto program = std::make_unique<QTranslator>();
    const bool qtLoaded
            = qt->load(QStringLiteral("qt_") + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    const bool programLoaded
            = program->load(QString::fromLatin1(kProgramPrefix) + code + QLatin1String(kSuffix), m_folder);
    // The program's own language needs no file: without one, its texts are the code's.
    const bool ownTexts = code == QLatin1String(kProgramLanguage) && !programLoaded;
    qCInfo(lcMainWindow) << "language" << code << "Qt translation" << qtLoaded << "program translation"
                         << programLoaded;
    // A language applies with its program translation; Qt's own is taken along when there is one.
    // Qt's alone would only change the standard buttons and leave a language the menu can't
    // name checked over English texts (a program file deleted since the start).
    if (programLoaded || ownTexts) {
        // Removing an installed translator retranslates the windows just as installing one does.
        if (m_programTranslator)
            QCoreApplication::removeTranslator(m_programTranslator.get());
        if (m_qtTranslator)
            QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
        m_programTranslator.reset();
        if (!ownTexts) {
            m_qtTranslator = std::move(qt);
            m_programTranslator = std::move(program);
            // The one installed last is consulted first.
            QCoreApplication::installTranslator(m_qtTranslator.get());
            QCoreApplication::installTranslator(m_programTranslator.get());
        }
        m_current = code;
        // The default operator screen follows the language.
        setLanguage(code);
        Q_EMIT languageChanged_SIG(code);
    }
    checkCurrent();
    return programLoaded || ownTexts;
}

void LanguageMenu::checkCurrent()
{
    if (!m_menu)
        return;
    for (QAction *action : m_menu->actions())
        action->setChecked(!m_current.isEmpty() && action->data().toString() == m_current);
}
