// Measures how long a song plays, in whole seconds: the song is sequenced off
// line with mixing switched off, so only the tick engine runs.
#pragma once

#include "module/BasicTypes.h"

class PlayerGeneric;
class XModule;

class SongLengthEstimator
{
public:
    explicit SongLengthEstimator(XModule* module);
    // A copy shares the module but starts without a player of its own.
    SongLengthEstimator(const SongLengthEstimator& other);
    SongLengthEstimator& operator=(const SongLengthEstimator& other);
    ~SongLengthEstimator();

    // -1 when the render facade cannot be made.
    zp_sint32 estimateSongLengthInSeconds();

private:
    PlayerGeneric* player;
    XModule* module;
};
