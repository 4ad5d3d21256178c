/*
 * Creates the drivers, owns them until destruction, and hands out plain pointers that callers must
 * not delete. Names are listed by getFirstDriverName and then getNextDriverName until null; both
 * move one shared cursor, so two listings cannot overlap.
 */
#include "audio/AudioDriverManager.h"

#include "audio/AudioDriver_SDL.h"

#include <cstring>

AudioDriverManager::AudioDriverManager() : drivers(0), numDrivers(1), preferredDriver(0), driverIterator(-1)
{
    drivers = new AudioDriverInterface*[numDrivers];
    drivers[0] = new AudioDriver_SDL();
}

AudioDriverManager::~AudioDriverManager()
{
    for (zp_sint32 i = 0; i < numDrivers; i++)
        delete drivers[i];
    delete[] drivers;
}

AudioDriverInterface* AudioDriverManager::getPreferredAudioDriver()
{
    return drivers[preferredDriver];
}

AudioDriverInterface* AudioDriverManager::getAudioDriverByName(const char* name)
{
    if (!name)
        return 0;
    // The match is exact and case-sensitive; an unknown name gives null, not the preferred driver.
    for (zp_sint32 i = 0; i < numDrivers; i++)
        if (drivers[i] && std::strcmp(drivers[i]->getDriverID(), name) == 0)
            return drivers[i];
    return 0;
}

const char* AudioDriverManager::getFirstDriverName() const
{
    driverIterator = 0;
    if (numDrivers == 0)
        return 0;
    return drivers[0]->getDriverID();
}

const char* AudioDriverManager::getNextDriverName() const
{
    driverIterator++;
    if (driverIterator >= numDrivers) {
        // Back at -1, the next call starts over at index 0. With one driver, the call after
        // getFirstDriverName steps to 1 and ends here.
        driverIterator = -1;
        return 0;
    }
    return drivers[driverIterator]->getDriverID();
}

zp_sint32 AudioDriverManager::getPreferredAudioDriverSampleRate() const
{
    return drivers[preferredDriver]->getPreferredSampleRate();
}

zp_sint32 AudioDriverManager::getPreferredAudioDriverBufferSize() const
{
    return drivers[preferredDriver]->getPreferredBufferSize();
}
