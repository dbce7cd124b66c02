#pragma once

#include "base/holdpoint.h"

// The stages of a discovery run whose answers are collected until a wait passes in silence.
enum class DiscoveryStage {
    LinkDiscover,  // the discover message is out on every searched address
    BootBoard,     // the bootloader board query is out
    BootSerial,    // the bootloader serial number queries are out
    BootMac,       // the bootloader MAC queries are out
    OlderFirmware, // the older firmware's identify request is out
};

// Passed by the discovering thread once a stage's queries are sent, before it waits for their
// answers. An answer that comes after the stage's silence is not taken, so a test whose fake
// controllers answer from threads of a busy machine holds the run here until they have answered:
// what the run finds then does not depend on how soon those threads got the processor. The
// program installs nothing.
HoldPoint &discoveryAnswersHold(DiscoveryStage stage);
