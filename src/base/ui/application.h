#pragma once

#include <QApplication>
#include <QtGlobal>

class QEvent;
class QObject;

// The program's application object: QApplication with one seam around the delivery of each event
// on the window's thread. There a part of the program learns for whom Qt does the work that the
// event sets off (the screen's file guard, screen/screenopenguard.h, holds only the work Qt does
// for the screen's own widgets to the screen's picture rules). The program and the window's test
// programs make this one; with a plain QApplication nothing is told.
class KestrinApplication : public QApplication
{
    Q_OBJECT
public:
    KestrinApplication(int &argc, char **argv);
    ~KestrinApplication() override;

    // Told around each delivery on the application's thread: enter before the receiver has the
    // event, leave with what enter returned once it has handled it. A nested event loop inside
    // (a dialog's exec, processEvents) tells its own deliveries in turn, each inside the outer.
    class DeliveryWatch
    {
    public:
        virtual ~DeliveryWatch() = default;
        virtual quintptr enter(QObject *receiver, QEvent *event) = 0;
        virtual void leave(quintptr entered) = 0;
    };
    // One watch at a time (nullptr: none), set and removed on the application's thread.
    static void setDeliveryWatch(DeliveryWatch *watch);
    // Whether the application object is a KestrinApplication, so that deliveries are told.
    static bool deliveriesTold();

    bool notify(QObject *receiver, QEvent *event) override;
};
