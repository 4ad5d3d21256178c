/*
 * Fixed tables pair extensions with descriptions, and fillList joins one table with the matching
 * archive kinds into a single null-ended pointer array. The object owns both the strings and the
 * array that points into them, and each fillList call replaces the two together. The single-row
 * getters read the tables directly and never touch that shared state.
 */
#include "document/FileExtProvider.h"

#include "document/ArchiveSupport.h"

// Rows must stay in the order of ModuleExtensions, because the getters compute the index:
// ModuleExtensionAMF is 1, so its extension is entry 2 and its description entry 3.
const char* const FileExtProvider::moduleExtensions[] = {
    "669", "Composer669",
    "amf", "Asylum Music Format",
    "ams", "Velvet Studio/Extreme Tracker",
    "cba", "Chuck Biscuits/Black Artist",
    "dbm", "Digibooster Pro",
    "digi", "Digibooster",
    "dsm", "Digisound Interface Kit/Dynamic Studio",
    "dtm", "Digital Tracker/Digitrekker",
    "far", "Farandole Composer",
    "gdm", "General Digimusic",
    "gmc", "Game Music Creator",
    "imf", "Imago Orpheus",
    "it", "Impulse Tracker",
    "mdl", "Digitrakker",
    "mod", "Protracker",
    "mtm", "Multitracker",
    "mxm", "Cubic Tiny XM",
    "okt", "Oktalyzer",
    "plm", "DisorderTracker",
    "psm", "Epic Megagames MASI",
    "ptm", "Polytracker",
    "s3m", "Screamtracker 3",
    "stm", "Screamtracker 2",
    "ult", "Ultratracker",
    "uni", "MikMod",
    "xm", "Fasttracker 2",
    nullptr, nullptr
};

const char* const FileExtProvider::instrumentExtensions[] = {
    "xi", "FT2 Instruments",
    "pat", "GUS Patches",
    nullptr, nullptr
};

const char* const FileExtProvider::sampleExtensions[] = {
    "wav", "WAV uncompressed",
    "iff", "IFF (un)compressed",
    "8svx", "IFF (un)compressed",
    "aif", "Apple AIFF uncompressed",
    "aiff", "Apple AIFF uncompressed",
    nullptr, nullptr
};

const char* const FileExtProvider::patternExtensions[] = {
    "xp", "FT2 Pattern",
    nullptr, nullptr
};

const char* const FileExtProvider::trackExtensions[] = {
    "xt", "FT2 Track",
    nullptr, nullptr
};

const char* const FileExtProvider::colorExtensions[] = {
    "zct", "ZarvoTracker colors",
    nullptr, nullptr
};

FileExtProvider::FileExtProvider() : extensionList(nullptr), extensionStrings(16, true) {}

FileExtProvider::~FileExtProvider()
{
    delete[] extensionList;
}

const char* const* FileExtProvider::fillList(const char* const* table, ExtensionTypes kind)
{
    // From here on the array handed out by the previous call points at deleted strings.
    extensionStrings.removeAll();
    // Counts single strings, not pairs, so a null description would end the table early.
    for (int i = 0; table[i]; i++)
        extensionStrings.add(new KwString(table[i]));
    ArchiveSupport::appendDescriptors(kind, extensionStrings);

    const kw_int32 count = extensionStrings.size();
    // Two more slots hold the closing null pair: 2 strings need 4 pointers.
    const char** list = new const char*[count + 2];
    for (kw_int32 i = 0; i < count; i++)
        list[i] = extensionStrings.get(i)->getStrBuffer();
    list[count] = nullptr;
    list[count + 1] = nullptr;

    delete[] extensionList;
    extensionList = list;
    return extensionList;
}
