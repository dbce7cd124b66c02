#include "engine/keyeventsmanager.h"
#include "engine/enginelog.h"

#include "config/configlist.h"

#include <QKeySequence>
#include <QMutexLocker>

namespace {
const QString kKeyEventsConfigName = QStringLiteral("KeyEventsManager");
const QString kSequencesName = QStringLiteral("KeySequencesManager");

// A key group's stored functions: name and sequence text, in file order.
using Functions = QList<QPair<QString, QString>>;

// A sequence text Qt reads whole: every chord names a key it knows.
bool isReadableSequence(const QString &text)
{
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return false;
    for (int i = 0; i < sequence.count(); ++i) {
        const int key = sequence[uint(i)] & ~int(Qt::KeyboardModifierMask);
        if (key == 0 || key == Qt::Key_unknown)
            return false;
    }
    return true;
}
} // namespace

struct KeyEventsManager::Window
{
    QString name;
    // Key groups in file order, each with its functions.
    QList<QPair<QString, Functions>> groups;
};

KeyEventsManager *KeyEventsManager::instance()
{
    static KeyEventsManager manager;
    return &manager;
}

KeyEventsManager::KeyEventsManager(QObject *parent) : QObjectConf(parent)
{
    KeyEventsManager::setDefaultConfigName();
    setObjectName(kKeyEventsConfigName);
    for (const QString &name : windowNames()) {
        auto window = std::make_unique<Window>();
        window->name = name;
        m_windows.push_back(std::move(window));
    }
}

KeyEventsManager::~KeyEventsManager() = default;

void KeyEventsManager::setDefaultConfigName()
{
    m_configName = kKeyEventsConfigName;
}

QStringList KeyEventsManager::windowNames()
{
    return {QStringLiteral("Main window"), QStringLiteral("GUI editor")};
}

QString KeyEventsManager::getKeySequence(const QString &window, const QString &group, const QString &function) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto &w : m_windows) {
        if (w->name != window)
            continue;
        for (const auto &g : w->groups) {
            if (g.first != normaliseConfigName(group))
                continue;
            for (const auto &f : g.second) {
                if (f.first == normaliseConfigName(function))
                    return f.second;
            }
        }
    }
    return QString();
}

ConfigList *KeyEventsManager::getConfig()
{
    auto *root = new ConfigList(m_configName, QString());
    QMutexLocker lock(&m_mutex);
    for (const auto &w : m_windows) {
        auto *window = new ConfigList(w->name, QString());
        auto *sequences = new ConfigList(kSequencesName, QString());
        for (const auto &g : w->groups) {
            auto *group = new ConfigList(g.first, QString());
            for (const auto &f : g.second)
                group->addChild(new ConfigList(f.first, f.second));
            sequences->addChild(group);
        }
        window->addChild(sequences);
        root->addChild(window);
    }
    return root;
}

void KeyEventsManager::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(m_configName);
    if (!node)
        return;
    for (const auto &w : m_windows) {
        // Not findChild on the window node itself: its own name is not the one looked for.
        const ConfigList *window = nullptr;
        const QString windowName = normaliseConfigName(w->name);
        for (int i = 0; i < node->childCount() && !window; ++i) {
            if (node->getChild(i)->getName() == windowName)
                window = node->getChild(i);
        }
        if (!window)
            continue;
        const ConfigList *sequences = nullptr;
        for (int i = 0; i < window->childCount() && !sequences; ++i) {
            if (window->getChild(i)->getName() == kSequencesName)
                sequences = window->getChild(i);
        }
        if (!sequences) {
            qCWarning(lcEngine) << "key sequences of" << w->name << "missing; the window keeps its own";
            continue;
        }
        QList<QPair<QString, Functions>> groups;
        bool damaged = false;
        for (int g = 0; g < sequences->childCount() && !damaged; ++g) {
            const ConfigList *group = sequences->getChild(g);
            Functions functions;
            for (int f = 0; f < group->childCount() && !damaged; ++f) {
                const ConfigList *function = group->getChild(f);
                const QString text = function->getValue().trimmed();
                // An empty sequence unbinds the function; any other text must be one Qt reads.
                damaged = function->childCount() > 0 || (!text.isEmpty() && !isReadableSequence(text));
                functions.append({function->getName(), text});
            }
            groups.append({group->getName(), functions});
        }
        if (damaged) {
            qCWarning(lcEngine) << "key sequences of" << w->name << "damaged; the window keeps its own";
            continue;
        }
        QMutexLocker lock(&m_mutex);
        w->groups = groups;
    }
}
