#include "bootloader/bootloaderlog.h"

Q_LOGGING_CATEGORY(lcBootloader, "kestrin.bootloader")
