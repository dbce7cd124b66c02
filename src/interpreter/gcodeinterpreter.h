#pragma once

// The G-code interpreter. For now only the numbering of G codes into G kinds lives here.
class GCodeInterpreter
{
public:
    // G kind 0..47 of a G number (the number times ten, rounded with halves away from zero, looked
    // up among the known G numbers); throws the QString "Unknown code G[%1]" for an unknown one.
    static int gCodeKind(double g);
    // The G number times ten of a kind; throws the QString "Unknown code G" outside 0..47.
    static double gCodeFromKind(int kind);
};
