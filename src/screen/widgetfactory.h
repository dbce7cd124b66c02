#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Engine;
class QWidget;

// Turns a description's "typeStr" into a live widget of the matching class; the one place that
// knows the screen file's type strings. Layouts and containers call it again for their children,
// so one call for the root builds a whole tree. An unknown type string throws
// std::invalid_argument("Unknown typeStr: ").
class WidgetFactory
{
public:
    QWidget *createWidget(QString typeStr, QWidget *parent, const QJsonObject &json) const;

    // The 32 type strings, in table order.
    static QStringList typeStrings();
    // Whether a type string names a container (layouts and containers) rather than a leaf.
    static bool isContainer(const QString &typeStr);
    // The engine the machine widgets (G-code list, MDI line, offset table, ...) are made for: the
    // program's one engine unless set (tests with an engine of their own).
    static void useEngine(Engine *engine);
    static Engine *machineWidgetsEngine();
    // The same engine where one exists already; null where none was set or made (never makes one).
    static Engine *existingEngine();
    // Lets an area above the screen build its own type string (the tool-path view); an empty
    // maker takes the table's row back. Only the table's type strings can be given a maker.
    static void installMaker(const QString &typeStr, std::function<QWidget *(QWidget *parent)> make);
    // Makes the containers build their inner layouts with the screen layouts and this factory;
    // every createWidget does it first.
    static void installLayoutMakers();
    // Called after every widget createWidget has built whole from a description (its children
    // included), on the GUI thread; the screen manager counts the widgets of a long build with it. An empty
    // observer removes it. Returns the observer it replaces.
    static std::function<void()> setBuildObserver(std::function<void()> observer);

    // While one lives, a description that names the id and the type string of a widget handed to
    // it is answered with that widget as it is (given the parent and the description's geometry,
    // neither reset nor given the rest of the description again), each widget once. The undo and
    // redo of a layout's or a container's own properties read its whole description again; the
    // widgets it holds stay the live ones.
    class Reuse
    {
    public:
        explicit Reuse(const QVector<QWidget *> &widgets);
        ~Reuse();
        Reuse(const Reuse &) = delete;
        Reuse &operator=(const Reuse &) = delete;

        // The handed widgets no description asked for.
        QVector<QWidget *> unused() const;

    private:
        friend class WidgetFactory;
        QWidget *take(const QString &typeStr, const QJsonObject &json);

        QHash<QString, QWidget *> offered;
        Reuse *previous = nullptr;
    };
};
