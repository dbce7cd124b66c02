#include "base/ui/application.h"

#include <QThread>

namespace {
// Set once the application object is made, before any other thread of the program runs.
Qt::HANDLE g_windowThread = nullptr;
// The window thread's only.
KestrinApplication::DeliveryWatch *g_watch = nullptr;
} // namespace

KestrinApplication::KestrinApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    g_windowThread = QThread::currentThreadId();
}

KestrinApplication::~KestrinApplication()
{
    g_watch = nullptr;
}

void KestrinApplication::setDeliveryWatch(DeliveryWatch *watch)
{
    g_watch = watch;
}

bool KestrinApplication::deliveriesTold()
{
    return qobject_cast<KestrinApplication *>(QCoreApplication::instance()) != nullptr;
}

bool KestrinApplication::notify(QObject *receiver, QEvent *event)
{
    // Other threads deliver too; the watch is the window thread's and is not read there.
    if (QThread::currentThreadId() != g_windowThread || !g_watch || !receiver || !event)
        return QApplication::notify(receiver, event);
    DeliveryWatch *watch = g_watch;
    struct Leave
    {
        DeliveryWatch *watch;
        quintptr entered;
        ~Leave() { watch->leave(entered); }
    } leave{watch, watch->enter(receiver, event)};
    return QApplication::notify(receiver, event);
}
