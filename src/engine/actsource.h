#pragma once

#include <QMetaType>

// Who started an operation: a source kind (0..47, 47 none) and an index. Copied by value.
struct ActSource
{
    static constexpr int kNone = 47;

    int source = kNone;
    int index = 0;
};

Q_DECLARE_METATYPE(ActSource)
