#include "XModule.h"

// Stand-in until the sub-song search lands: a song without a sub-song table.
void XModule::buildSubSongTable()
{
    numSubSongs = 0;
}
