/*
 * Supplies the notices shown in place of controller settings, and switches a page between its pins
 * notice and its pin editors. One function object does the switching: it runs once at insertion
 * and again at each of the two connection signals, reading the model's state afresh.
 */
#include "settings/controllernotice.h"

#include "device/devicedelegat.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace controllernotice {

QString pageText()
{
    return QCoreApplication::translate(
            "ConfigWindow", "These settings come from the controller: they are shown, and can be changed, once a "
                            "controller is connected (Configuration > Device Selection). Until then the profile keeps "
                            "its own values.");
}

QString pinsText()
{
    return QCoreApplication::translate(
            "ConfigWindow", "The pins of this page's signals come from the controller: they are shown, and can be "
                            "chosen, once a controller is connected (Configuration > Device Selection). Until then the "
                            "profile keeps its own.");
}

QLabel *make(const QString &text, const char *objectName, QWidget *parent)
{
    auto *notice = new QLabel(text, parent);
    notice->setObjectName(QLatin1String(objectName));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setMargin(24);
    return notice;
}

QLabel *addPinsNotice(QBoxLayout *layout, int position, DeviceDelegat *device, const QList<QWidget *> &pins)
{
    QLabel *notice = make(pinsText(), "controllerPinsNotice");
    // Beside the page's other values: a line's margin, not a page's.
    notice->setMargin(6);
    layout->insertWidget(position, notice);
    // Guarded pointers, because the function below is kept by the connections and may run after a
    // pin editor has been deleted.
    QList<QPointer<QWidget>> covered;
    for (QWidget *w : pins)
        covered << w;
    const QPointer<DeviceDelegat> model(device);
    const auto follow = [notice, model, covered] {
        // A device that is null or already deleted counts as not connected.
        const bool connected = model && model->isConnected();
        notice->setVisible(!connected);
        for (const QPointer<QWidget> &w : covered) {
            if (w)
                w->setVisible(connected);
        }
    };
    // Without a device there is no signal to follow: the notice stays shown and the editors stay
    // hidden.
    if (!device) {
        follow();
        return notice;
    }
    follow();
    // Queued, as the pages' own: the pin editors take the connection's pins in the same turn.
    QObject::connect(device, &DeviceDelegat::configurationFinished_SIG, notice, follow, Qt::QueuedConnection);
    // The notice is the context object, so deleting it ends both connections and the captured raw
    // pointer is not used afterwards.
    QObject::connect(device, &DeviceDelegat::deviceDisconnected_SIG, notice, follow, Qt::QueuedConnection);
    return notice;
}

} // namespace controllernotice
