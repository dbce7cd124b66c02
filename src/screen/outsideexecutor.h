#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

class ObjectDebugData;
class OutsideManager;
class QWidget;
class WidgetBase;

// The user-interface half of script access to screen widgets: keeps the current screen's map of
// widget ids and answers the reads and applies the writes that the outside manager forwards as
// queued signals. The map holds guarded pointers, so a widget deleted since the last update is
// an unknown id.
class OutsideExecutor : public QObject
{
    Q_OBJECT
public:
    OutsideExecutor();
    ~OutsideExecutor() override;

    void setOutsideManager(OutsideManager *manager);
    // Rebuilds the id map and the manager's caches from the screen's widget tree (pre-order).
    void update(WidgetBase *root);

    // The attribute list of a widget, from the classes it derives from.
    static QList<QPair<QString, QString>> attributeListOf(const QWidget *w);

    // Gives a widget the style sheet a script sets as its "styleSheet" attribute, after the
    // screen's check of the pictures it names (the screen manager sets it). Without it such a
    // sheet is not set.
    std::function<void(QWidget *, const QString &)> applyStyleSheet;
    // Told, once per widget and attribute for each screen, of a size or a font a script gave that
    // reaches Qt bounded (screen/screenextent.h).
    std::function<void(const QString &message)> tell;

public Q_SLOTS:
    void setAttribute_SLOT(const QString &id, const QString &attrib, const QVariant &value);
    void getAttributeRequest_SLOT(const QString &id, const QString &attrib, int opNr);

private:
    QWidget *widget(const QString &id) const;
    QVariant read(QWidget *w, const QString &type, const QString &attrib, bool *handled) const;
    bool write(QWidget *w, const QString &type, const QString &attrib, const QVariant &value) const;

    QMap<QString, QPointer<QWidget>> widgets;
    QSet<QString> saidBounded; // the widget ids and attributes told of since the last update
    OutsideManager *manager = nullptr;
    // Its record in the object-lifetime debugger; the requests log through it.
    ObjectDebugData *debug = nullptr;
};
