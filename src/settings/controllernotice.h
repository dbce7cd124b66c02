#pragma once

#include <QList>
#include <QString>

class DeviceDelegat;
class QBoxLayout;
class QLabel;
class QWidget;

// What the settings window says of the settings that come from the controller while none is
// connected. The pages made of such settings alone show the page notice in place of the page (the
// configuration window makes them at a connection); a page that holds the profile's own values
// beside the controller's pins shows the pins notice in place of its pin editors, which have no
// ports until then. Both texts are in the context "ConfigWindow".
namespace controllernotice {

QString pageText();
QString pinsText();

// A notice label: word-wrapped, centred, with a margin, named objectName.
QLabel *make(const QString &text, const char *objectName, QWidget *parent = nullptr);

// Inserts the pins notice into layout at position, in place of the pin editors (or the boxes that
// hold them) in `pins`: it shows and they are hidden while the device model has no controller
// connected, and both follow the connection as the controller pages do (at the end of a
// connection's configuration and at a disconnection).
QLabel *addPinsNotice(QBoxLayout *layout, int position, DeviceDelegat *device, const QList<QWidget *> &pins);

} // namespace controllernotice
