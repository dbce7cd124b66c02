#pragma once

#include "editors/syntaxprompter.h"

// The vocabularies of the script editor's completion popups.

// Python keywords and the script interface's enumeration values, as word rows.
class SyntaxPrompterGeneral : public SyntaxPrompter
{
public:
    explicit SyntaxPrompterGeneral(QWidget *parent = nullptr);
};

// The message object's functions.
class SyntaxPrompterMsg : public SyntaxPrompter
{
public:
    explicit SyntaxPrompterMsg(QWidget *parent = nullptr);
};

// The functions of a module object.
class SyntaxPrompterModule : public SyntaxPrompter
{
public:
    explicit SyntaxPrompterModule(QWidget *parent = nullptr);
};

// The device object's functions.
class SyntaxPrompterDevice : public SyntaxPrompter
{
public:
    explicit SyntaxPrompterDevice(QWidget *parent = nullptr);
};

// The screen object's functions and widget ids ("gui"), or the getters and setters of one
// widget type's attributes; read anew from the current screen on every fill.
class SyntaxPrompterGui : public SyntaxPrompter
{
public:
    explicit SyntaxPrompterGui(QWidget *parent = nullptr);

    void setWidgetId(const QString &id) { m_widgetId = id; }
    void setWidgetTypeStr(const QString &typeStr) { m_widgetTypeStr = typeStr; }
    QString widgetId() const { return m_widgetId; }
    QString widgetTypeStr() const { return m_widgetTypeStr; }

    QStringList dynamicPrompts() override;
    // "LED interval" gives "LedInterval": each blank-separated piece lower case with its first
    // character upper case.
    static QString toCamelCase(const QString &name);

private:
    QString m_widgetId;
    QString m_widgetTypeStr;
};
