// What a load or save operation of the application handles. Load kinds (any
// file of one family) and save kinds (one format) are separate values; 0 has
// no meaning. The values travel between the shell, the disk menu and the
// sections, so they never change.
#pragma once

enum FileTypes
{
    FileTypeSongAllModules = 1,    // load: a module of any readable format
    FileTypeSongMOD = 2,           // save: 31-sample MOD
    FileTypeSongXM = 3,            // save: XM
    FileTypeSongWAV = 4,           // save: the song rendered to WAV
    FileTypePatternXP = 5,         // load and save: ".xp" pattern file
    FileTypeTrackXT = 6,           // load and save: ".xt" track file
    FileTypeInstrumentAllInstruments = 7,  // load: XI or GF1 patch
    FileTypeInstrumentXI = 8,      // save: XI
    FileTypeSampleAllSamples = 9,  // load: WAV, AIFF, IFF or raw
    FileTypeSampleWAV = 10,        // save: WAV
    FileTypeSampleIFF = 11         // save: IFF
};

namespace FileTypeTables {

// The panels and the archive hint of each kind.
struct Info
{
    const char* openCaption;   // null: the kind is never loaded through a panel
    const char* saveCaption;   // null: never saved through a panel
    int archiveHint;           // DecompressorBase::Hints: 0 any, 1 modules, 2 instruments, 3 samples,
                               // 4 patterns, 5 tracks
};

// Null for a value outside 1..11.
const Info* getInfo(int fileType);

// The load kind for a file whose kind FileIdentificator found: 1 module, 2
// instrument, 3 sample, 4 pattern, 5 track. 0 for unknown and archives (an
// archive is looked into first).
int loadTypeForFileKind(int fileKind);

} // namespace FileTypeTables
