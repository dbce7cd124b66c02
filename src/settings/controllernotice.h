#pragma once

#include <QString>

class DeviceDelegat;
class QBoxLayout;
class QLabel;
class QWidget;

// What the settings window says of the settings that come from the controller while none is
// connected. The pages made of such settings alone show the page notice in place of the page (the
// configuration window makes them at a connection); a page that holds the profile's own values
// beside the controller's pins shows the pins notice above its pin editors, which stay without
// ports until then. Both texts are in the context "ConfigWindow".
namespace controllernotice {

QString pageText();
QString pinsText();

// A notice label: word-wrapped, centred, with a margin, named objectName.
QLabel *make(const QString &text, const char *objectName, QWidget *parent = nullptr);

// Inserts the pins notice into layout at position; it shows while the device model has no
// controller connected and follows the connection as the controller pages do (at the end of a
// connection's configuration and at a disconnection).
QLabel *addPinsNotice(QBoxLayout *layout, int position, DeviceDelegat *device);

} // namespace controllernotice
