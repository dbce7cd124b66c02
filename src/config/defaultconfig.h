#pragma once

#include <QString>

class ConfigList;

// The built-in defaults of a fresh profile as one configuration tree, its root named by
// `name` ("defaultValues" when saved). Applied before a profile's file, so every setting the
// file lacks keeps its default. The caller owns the result.
ConfigList *makeDefaultConfig(const QString &name, int axesCount);
