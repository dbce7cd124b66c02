#pragma once

// Readable GoogleTest output for Qt value types (force-included into every test source).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (int i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l.at(i).toStdString() << '"';
    *os << '}';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << "hex:" << b.toHex(' ').toStdString();
}
