/*
 * Operation numbers lead to captions and archive hints by table, and detected file kinds lead to
 * load operations by switch.
 */
#include "document/FileTypes.h"

namespace FileTypeTables {

namespace {

// Row n - 1 belongs to FileTypes value n, so the blank fourth row must stay to keep later rows in
// place.
const Info infos[] = {
    {"Open module", nullptr, 1},
    {nullptr, "Save Protracker Module", 1},
    {nullptr, "Save Extended Module", 1},
    {nullptr, nullptr, 0},
    {"Open Extended Pattern", "Save Extended Pattern", 4},
    {"Open Extended Track", "Save Extended Track", 5},
    {"Open Instrument", nullptr, 2},
    {nullptr, "Save Instrument", 2},
    {"Open Sample", nullptr, 3},
    {nullptr, "Save uncompressed WAV", 3},
    {nullptr, "Save uncompressed IFF", 3},
};

} // namespace

const Info* getInfo(int fileType)
{
    if (fileType < FileTypeSongAllModules || fileType > FileTypeSampleIFF)
        return nullptr;
    // FileTypePatternXP is 5 and takes infos[4], the pattern row.
    return &infos[fileType - 1];
}

int loadTypeForFileKind(int fileKind)
{
    // The two numberings differ: a pattern is kind 4 but load type 5.
    switch (fileKind) {
    case 1:
        return FileTypeSongAllModules;
    case 2:
        return FileTypeInstrumentAllInstruments;
    case 3:
        return FileTypeSampleAllSamples;
    case 4:
        return FileTypePatternXP;
    case 5:
        return FileTypeTrackXT;
    default:
        return 0;
    }
}

} // namespace FileTypeTables
