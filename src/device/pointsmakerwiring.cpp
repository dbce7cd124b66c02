/*
 * Links a device model's signals to a points maker, with the connection type deciding the thread
 * each handler runs on.
 */
#include "device/pointsmakerwiring.h"

#include "device/device.h"
#include "trajectory/trajectorypointsmaker.h"

bool connectPointsMakerToConnectionEnd(Device *device, TrajectoryPointsMaker *maker)
{
    // Qt::UniqueConnection cannot match a lambda, so a second call here would make
    // connectionEnded() run twice per disconnect.
    return device && maker
           && bool(QObject::connect(
                   device, &Device::deviceDisconnected_SIG, maker, [maker] { maker->connectionEnded(); },
                   Qt::DirectConnection));
}

bool connectPointsMakerToDevice(Device *device, TrajectoryPointsMaker *maker)
{
    if (!device || !maker)
        return false;
    const bool available
            = bool(QObject::connect(device, &Device::trajBufferAvailable_SIG, maker,
                                    &TrajectoryPointsMaker::deviceTrajectoryBufferAvailable_SLOT,
                                    static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection)));
    const bool size
            = bool(QObject::connect(device, &Device::zerbinBufferSizeChanged_SIG, maker,
                                    &TrajectoryPointsMaker::zerbinBufferSizeChanged_SLOT, Qt::UniqueConnection));
    // On a repeated call the unique connections above come back invalid, so && stops before a
    // second disconnect handler is added.
    return available && size && connectPointsMakerToConnectionEnd(device, maker);
}
