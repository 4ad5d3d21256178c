/*
 * Fills a settings store with the built-in value of every key. build asks the audio driver
 * manager, the screen and the font code for the values that depend on the machine or the current
 * fonts, and takes the rest from constants here and in TrackerConfig. Numbered families of keys
 * are entered in loops, with numbered making the key text. The order of the store calls becomes
 * the order of the keys, so a new key belongs where it should be applied.
 */
#include "config/TrackerDefaults.h"

#include "audio/AudioDriverInterface.h"
#include "audio/AudioDriverManager.h"
#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwScreen.h"
#include "fonts/KwFont.h"

#include <cstdio>

// The position is the group number: the first word is stored under OPTIMIZER_0 and the second
// under OPTIMIZER_1.
const kw_uint32 TrackerDefaults::optimizerDefaultFlags[TrackerDefaults::numOptimizerFlagGroups] = {255, 0x7FFFFF};

namespace {

KwString numbered(const char* prefix, int n)
{
    char key[64];
    // Numbers count from 0, so the prefix "EFFECTMACRO_" with 3 gives "EFFECTMACRO_3". snprintf
    // cuts a longer text at 63 characters instead of writing past the buffer.
    std::snprintf(key, sizeof(key), "%s%i", prefix, n);
    return KwString(key);
}

} // namespace

void TrackerDefaults::build(TrackerSettingsDatabase* settings)
{
    if (settings == nullptr)
        return;
    TrackerSettingsDatabase& s = *settings;

    // The audio defaults are whatever the preferred driver asks for.
    AudioDriverManager drivers;
    AudioDriverInterface* driver = drivers.getPreferredAudioDriver();

    s.store("VERSION", TrackerConfig::version);
    // The driver's buffer size and sample rate are entered as reported. The limits in
    // SettingRanges are not applied here.
    s.store("BUFFERSIZE", static_cast<unsigned int>(drivers.getPreferredAudioDriverBufferSize()));
    s.store("MIXERVOLUME", 256);
    s.store("MIXERSHIFT", 1);
    s.store("RAMPING", 1);
    s.store("INTERPOLATION", 1);
    s.store("MIXERFREQ", static_cast<unsigned int>(drivers.getPreferredAudioDriverSampleRate()));
    s.store("FORCEPOWEROFTWOBUFFERSIZE", 0u);
    s.store("AUDIODRIVER", driver->getDriverID());
    s.store("PLAYMODEKEEPSETTINGS", 0u);
    s.store("PLAYMODE", "FASTTRACKER2");
    s.store("PLAYMODE_ADVANCED_ALLOW8xx", 1);
    s.store("PLAYMODE_ADVANCED_ALLOWE8x", 0u);
    s.store("PLAYMODE_ADVANCED_PTPITCHLIMIT", 1);
    s.store("PLAYMODE_ADVANCED_PTPANNING", TrackerConfig::defaultProTrackerPanning);
    for (int i = 0; i < numOptimizerFlagGroups; i++)
        s.store(numbered("OPTIMIZER_", i), optimizerDefaultFlags[i]);
    s.store("FULLSCREEN", 0u);
    s.store("XRESOLUTION", static_cast<unsigned int>(KwScreen::getDefaultWidth()));
    s.store("YRESOLUTION", static_cast<unsigned int>(KwScreen::getDefaultHeight()));
    s.store("SCREENSCALEFACTOR", 1);
    s.store("ENVELOPEEDITORSCALE", 256);
    // The loop includes FONT_LAST, and the key is the font family's internal name. The other calls
    // enter 116 keys, so numDefaults at 120 leaves four for this loop; a further font family
    // changes that sum.
    for (int id = KwFont::FONT_TINY; id <= KwFont::FONT_LAST; id++) {
        const KwFont::FontID font = static_cast<KwFont::FontID>(id);
        s.store(KwFont::getFamilyInternalName(font), KwFont::getCurrentFontFace(font));
    }
    s.store("PATTERNFONT", 0u);
    // Bit 0 is the shown flag and the bits above it the style, so 1 means shown with style 0.
    s.store("SCOPES", 1);
    s.store("SPACING", 0u);
    s.store("INSTRUMENTBACKTRACE", 0u);
    s.store("TABTONOTE", 1);
    s.store("CLICKTOCURSOR", 1);
    s.store("PATTERNAUTORESIZE", 0u);
    s.store("HEXCOUNT", 1);
    s.store("SHOWZEROEFFECT", 0u);
    s.store("WRAPAROUND", 1);
    s.store("PROSPECTIVE", 0u);
    s.store("FOLLOWSONG", 1);
    s.store("LIVESWITCH", 0u);
    s.store("EDITMODE", 0u);
    s.store("SCROLLMODE", 2);
    s.store("MUTEFADE", 50);
    s.store("HIGHLIGHTMODULO1", 4);
    s.store("HIGHLIGHTROW1", 0u);
    s.store("HIGHLIGHTMODULO2", 8);
    s.store("HIGHLIGHTROW2", 0u);
    s.store("SAMPLEEDITORUNDOBUFFER", 1);
    s.store("AUTOMIXDOWNSAMPLES", 0u);
    s.store("SAMPLEEDITORDECIMALOFFSETS", 0u);
    s.store("INTERNALDISKBROWSER", 0u);
    s.store("INTERNALDISKBROWSERSETTINGS", diskBrowserDefaultSettings);
    s.store("INTERNALDISKBROWSERLASTPATH", "");
    s.store("AUTOESTPLAYTIME", 0u);
    s.store("SHOWSPLASH", 1);
    s.store("EXTENDEDORDERLIST", 0u);
    s.store("ROWINSERTADD", 1);
    s.store("TITLEPAGE", 0u);
    s.store("SAMPLEEDITORLASTVALUES", "");
    s.store("VIRTUALCHANNELS", 0u);
    s.store("MULTICHN_RECORD", 1);
    s.store("MULTICHN_KEYJAZZ", 1);
    s.store("MULTICHN_EDIT", 0u);
    s.store("MULTICHN_RECORDKEYOFF", 1);
    s.store("MULTICHN_RECORDNOTEDELAY", 0u);
    s.store("TABS_STOPBACKGROUNDBEHAVIOUR", 0u);
    s.store("TABS_TABSWITCHRESUMEPLAY", 0u);
    s.store("TABS_LOADMODULEINNEWTAB", 0u);
    s.store("ACTIVECOLORS", TrackerConfig::defaultColorPalette);
    // The ten volume envelopes go in before the ten panning ones, so the two families stay in
    // separate blocks of the key order.
    for (int i = 0; i < TrackerConfig::numPredefinedEnvelopes; i++)
        s.store(numbered("PREDEFENVELOPEVOLUME_", i), TrackerConfig::defaultPredefinedVolumeEnvelope);
    for (int i = 0; i < TrackerConfig::numPredefinedEnvelopes; i++)
        s.store(numbered("PREDEFENVELOPEPANNING_", i), TrackerConfig::defaultPredefinedPanningEnvelope);
    s.store("HDRECORDER_MIXFREQ", 44100);
    s.store("HDRECORDER_MIXERVOLUME", 256);
    s.store("HDRECORDER_MIXERSHIFT", 1);
    s.store("HDRECORDER_RAMPING", 1);
    s.store("HDRECORDER_INTERPOLATION", 1);
    s.store("HDRECORDER_ALLOWMUTING", 0u);
    for (int i = 0; i < numEffectMacros; i++)
        s.store(numbered("EFFECTMACRO_", i), 0u);
    // The bound is also the length of predefinedColorPalettes, so the index stays inside the
    // array.
    for (int i = 0; i < TrackerConfig::numPredefinedColorPalettes; i++)
        s.store(numbered("PREDEFCOLORPALETTE_", i), TrackerConfig::predefinedColorPalettes[i]);
}
