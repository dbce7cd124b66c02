/*
 * Orders key function ids and builds a group's list: initKeyFunctions has the derived class append
 * its table, then numbers the entries. The numbers must stand before an id becomes a map key,
 * since operator< compares them first.
 */
#include "keys/keyfunction.h"

bool KeyFunctionId::operator<(const KeyFunctionId &other) const
{
    // Example: "Y +" at place 1 sorts before "X +" at place 2.
    if (m_order != other.m_order)
        return m_order < other.m_order;
    if (m_group != other.m_group)
        return m_group < other.m_group;
    return m_name < other.m_name;
}

KeyFunctionsManager::KeyFunctionsManager(const QString &groupName, QObject *parent)
    : QObject(parent), m_groupName(groupName)
{ }

void KeyFunctionsManager::initKeyFunctions()
{
    createKeyFunctions();
    for (int i = 0; i < m_keyFunctions.size(); ++i)
        m_keyFunctions[i]->id.setOrder(i);
}

void KeyFunctionsManager::addKeyFunction(const QString &name, const QKeySequence &sequence, bool configurable,
                                         std::function<void()> pressed, std::function<void()> released)
{
    auto function = KeyFunctionPtr::create();
    function->id = KeyFunctionId(m_groupName, name, configurable);
    function->pressed = std::move(pressed);
    function->released = std::move(released);
    function->defaultSequence = sequence;
    m_keyFunctions.append(function);
}
