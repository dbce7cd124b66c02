#include "config/configlist.h"

// The XML file form of the configuration tree. Until it is written, reading and writing fail.
bool ConfigList::read(const QString &)
{
    return false;
}

bool ConfigList::write(const QString &)
{
    return false;
}
