// The registry through which the master mixer finds drivers by name.
#pragma once

#include "audio/AudioDriverInterface.h"

// Owns an array of drivers and looks them up by name or by the preferred index. Copying is private
// because two managers sharing the array would both delete it. The listing cursor is mutable so
// that const methods can move it.
class AudioDriverManager {
public:
    AudioDriverManager();
    ~AudioDriverManager();

    AudioDriverInterface* getPreferredAudioDriver();
    AudioDriverInterface* getAudioDriverByName(const char* name);
    const char* getFirstDriverName() const;
    const char* getNextDriverName() const;
    zp_sint32 getPreferredAudioDriverSampleRate() const;
    zp_sint32 getPreferredAudioDriverBufferSize() const;

private:
    AudioDriverManager(const AudioDriverManager&);
    AudioDriverManager& operator=(const AudioDriverManager&);

    AudioDriverInterface** drivers;
    zp_sint32 numDrivers;
    zp_sint32 preferredDriver;
    mutable zp_sint32 driverIterator;
};
