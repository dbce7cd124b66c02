#pragma once

#include <Qt>

// The connection kinds the device model's wiring names by one letter (the device object's and
// the driver core's connection lists share them).
namespace devicewiring {
constexpr Qt::ConnectionType U = Qt::UniqueConnection;
constexpr Qt::ConnectionType A = Qt::AutoConnection;
} // namespace devicewiring
