#pragma once

// Marks value types that can write themselves into a configuration node and read themselves
// back. The pair getConfig()/setConfig() is defined per class (not virtual): value types are
// copied and compared far more often than they are stored.
class PlainObjectConf
{ };
