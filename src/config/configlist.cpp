#include "config/configlist.h"

QString normaliseConfigName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    n.replace(QLatin1Char('+'), QLatin1String("plus"));
    n.replace(QLatin1Char('-'), QLatin1String("minus"));
    return n;
}

ConfigList::ConfigList(const QString &name, const QString &value)
    : m_name(normaliseConfigName(name)), m_value(value) { }

ConfigList::~ConfigList()
{
    clearChildren();
}

void ConfigList::setName(const QString &name)
{
    m_name = normaliseConfigName(name);
}

bool ConfigList::hasValue() const
{
    return !m_value.trimmed().isEmpty();
}

ConfigList *ConfigList::copy() const
{
    auto *node = new ConfigList(m_name, m_value);
    node->m_encrypted = m_encrypted;
    for (const ConfigList *c : m_children)
        node->addChild(c->copy());
    return node;
}

void ConfigList::addChild(ConfigList *child)
{
    if (!child)
        return;
    m_children.push_back(child);
    child->m_parent = this;
}

ConfigList *ConfigList::getChild(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

ConfigList *ConfigList::findChild(const QString &name) const
{
    const QString n = normaliseConfigName(name);
    if (m_name == n)
        return const_cast<ConfigList *>(this);
    for (ConfigList *c : m_children) {
        if (c->m_name == n)
            return c;
    }
    return nullptr;
}

void ConfigList::setValueAtPath(const QStringList &path, const QString &name, const QString &value)
{
    ConfigList *node = this;
    for (const QString &element : path) {
        if (!node->findChild(element))
            node->addChild(new ConfigList(element, QString()));
        node = node->findChild(element);
    }
    node->addChild(new ConfigList(name, value));
}

void ConfigList::clearChildren()
{
    // Children are destroyed depth first; take the list out first so a child never sees a
    // half-cleared parent.
    std::vector<ConfigList *> children;
    children.swap(m_children);
    for (ConfigList *c : children)
        delete c;
}

int ConfigList::removeChildren(const QString &name)
{
    int removed = 0;
    for (auto it = m_children.begin(); it != m_children.end();) {
        if ((*it)->m_name == name) {
            delete *it;
            it = m_children.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void ConfigList::removeChild(int index)
{
    if (index < 0 || index >= childCount())
        return;
    const auto it = m_children.begin() + index;
    delete *it;
    m_children.erase(it);
}

void ConfigList::resetCursors()
{
    m_cursor = 0;
    for (ConfigList *c : m_children)
        c->resetCursors();
}
