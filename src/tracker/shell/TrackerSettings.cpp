// Settings take effect when a database is applied: every key at start-up,
// only the changed keys when the settings screen commits or cancels and when
// full screen is toggled. Each key goes to the object it configures; the
// audio keys are gathered into one mixer record for the player master.
#include "shell/Tracker.h"

#include "config/ColorPalette.h"
#include "config/GlobalColorConfig.h"
#include "config/SettingRanges.h"
#include "config/TrackerConfig.h"
#include "config/TrackerDefaults.h"
#include "config/TrackerSettingsDatabase.h"
#include "core/KwScreen.h"
#include "core/KwTools.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/SectionInstruments.h"
#include "disk/SectionOptimize.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/PatternTools.h"
#include "playback/PlayerController.h"
#include "playback/PlayerLogic.h"
#include "playback/PlayerMaster.h"
#include "playback/RecorderLogic.h"
#include "playback/TMixerSettings.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/SystemMessage.h"
#include "shell/TabManager.h"
#include "views/TitlePageManager.h"

#include <cstdio>
#include <cstring>

namespace {

// The number after a family prefix ("EFFECTMACRO_3"); false when none
// follows.
bool numberAfter(const KwString& key, const char* prefix, kw_int32& n)
{
    if (!key.startsWith(prefix))
        return false;
    // The prefix test above makes the offset land inside the string. `%d` ignores text after the
    // digits and accepts a sign, so an index can come out negative, and `n` is written only when
    // the result is 1.
    return std::sscanf(key.getStrBuffer() + std::strlen(prefix), "%d", &n) == 1;
}

// A ProTracker layout drops every channel beyond the fourth. Only a song
// with nothing there may lose them, or applying settings would lose notes
// that the next save makes permanent.
bool patternsUseOnlyFourChannels(XModule* module)
{
    // No module means no notes to lose, so the answer is yes.
    if (module == nullptr)
        return true;
    // All pattern slots are scanned, not just those the order list uses, because notes in an
    // unused pattern would be lost as well.
    for (int p = 0; p < XModule::MAXPATTERNS; p++) {
        const TXMPattern& pattern = module->phead[p];
        if (pattern.patdata == nullptr || pattern.channum <= 4)
            continue;
        const zp_uint32 cell = pattern.getCellSize();
        for (zp_uint32 row = 0; row < pattern.rows; row++)
            for (zp_uint32 ch = 4; ch < pattern.channum; ch++) {
                // Cells lie row by row. With 8 channels, row 2 and channel 4 the index is 2 * 8 +
                // 4 = 20 cells, which the cell size turns into bytes.
                const zp_ubyte* c = pattern.patdata + (row * pattern.channum + ch) * cell;
                // A cell is compared byte by byte, so a lone effect or volume counts as content
                // just as a note does.
                for (zp_uint32 b = 0; b < cell; b++)
                    if (c[b] != 0)
                        return false;
            }
    }
    return true;
}

} // namespace

// The result tells whether the key belongs to the grid, not whether a value was set.
// `applySettingByKey` uses the call as a condition in its chain with an empty body, so true ends
// the chain and false lets the later names be tried.
bool Tracker::applyPatternGridSetting(const KwString& key, kw_uint32 v)
{
    PatternEditorControl* grid = patternEditorControl;
    const char* k = key.getStrBuffer();
    auto is = [k](const char* other) { return std::strcmp(k, other) == 0; };
    const kw_int32 n = static_cast<kw_int32>(v);
    const bool flag = v != 0;
    // This list and the branches below must name the same keys. A key with a branch but no entry
    // here returns false before its branch is reached, and an entry without a branch is accepted
    // and does nothing.
    static const char* const keys[] = {"PATTERNFONT", "SPACING", "HIGHLIGHTMODULO1", "HIGHLIGHTMODULO2",
                                       "HIGHLIGHTROW1", "HIGHLIGHTROW2", "TABTONOTE", "CLICKTOCURSOR", "HEXCOUNT",
                                       "SHOWZEROEFFECT", "SCROLLMODE", "MUTEFADE", "ROWINSERTADD", "MULTICHN_EDIT"};
    bool known = false;
    for (const char* name : keys)
        known = known || is(name);
    // This test comes before the one for a missing grid, so a foreign key is still passed on to
    // the rest of the chain at start-up.
    if (!known)
        return false;
    // Before the main screen is built there is no grid to configure.
    if (grid == nullptr)
        return true;
    if (is("PATTERNFONT")) {
        grid->setFont(KwFont::getFont(v));
    } else if (is("SPACING")) {
        grid->spacing = n;
    } else if (is("HIGHLIGHTMODULO1")) {
        grid->highlightModulo1 = n;
    } else if (is("HIGHLIGHTMODULO2")) {
        grid->highlightModulo2 = n;
    } else if (is("HIGHLIGHTROW1")) {
        grid->highlightRow1 = flag;
    } else if (is("HIGHLIGHTROW2")) {
        grid->highlightRow2 = flag;
    } else if (is("TABTONOTE")) {
        grid->tabToNote = flag;
    } else if (is("CLICKTOCURSOR")) {
        grid->clickToCursor = flag;
    } else if (is("HEXCOUNT")) {
        grid->hexCount = flag;
    } else if (is("SHOWZEROEFFECT")) {
        // The setting is kept as the character to draw, so the grid holds a glyph rather than a
        // flag.
        grid->zeroEffectGlyph = flag ? '0' : static_cast<char>(PatternTools::GlyphEmpty);
    } else if (is("SCROLLMODE")) {
        grid->scrollMode = n;
        // The new mode must be stored first: the scroll bars are laid out again after the change,
        // and then the cursor is brought back into view.
        grid->adjustScrollBarPositionsAndSizes();
        grid->assureCursorVisible(true, true);
    } else if (is("MUTEFADE")) {
        // The percentage becomes a fixed-point factor with 65536 as the whole: 50 gives 32768 and
        // 100 gives 65536. The product is taken in 64 bits because a large number from the
        // database would overflow 32.
        const int64_t fade = static_cast<int64_t>(v) * 65536 / 100;
        // Anything above 100 percent is held at the whole: 150 gives 98304, which is cut to 65536.
        grid->muteFade = static_cast<kw_int32>(fade > 65536 ? 65536 : fade);
    } else if (is("ROWINSERTADD")) {
        grid->rowInsertAdd = n;
    } else if (is("MULTICHN_EDIT")) {
        grid->multiChannelEdit = flag;
    }
    return true;
}

void Tracker::buildDefaultSettings()
{
    TrackerDefaults::build(settingsDatabase);
}

// Without `currentSettings` every pair is applied, which is the start-up case. With it, a pair is
// applied only when both databases hold the key and their texts differ. Pairs in `newSettings` may
// be rewritten on the way, so the database ends up holding the values in force.
void Tracker::applySettings(TrackerSettingsDatabase* newSettings, TrackerSettingsDatabase* currentSettings,
                            bool applyMixerSettings, bool allowMixerStart)
{
    // The version is read before the loop because the buffer size depends on it, wherever the key
    // stands in the database. A database without the key counts as written by the running program.
    const KwDictionaryKey* versionKey = newSettings->restore("VERSION");
    const kw_uint32 version = versionKey != nullptr ? versionKey->getIntValue() : TrackerConfig::version;

    // One record is passed through the whole loop by reference. An audio key that is skipped as
    // unchanged leaves its field as the record was constructed.
    TMixerSettings mixerSettings;
    // `getNextKey` takes no position, so the database itself remembers where the walk stands.
    // Nothing called from this loop may start another walk over `newSettings`.
    for (KwDictionaryKey* key = newSettings->getFirstKey(); key != nullptr; key = newSettings->getNextKey()) {
        if (currentSettings != nullptr) {
            const KwDictionaryKey* current = currentSettings->restore(key->getKey());
            // Texts are compared rather than numbers, so the same test serves palettes, paths and
            // driver names.
            if (current == nullptr || current->getStringValue() == key->getStringValue())
                continue;
        }
        applySettingByKey(key, mixerSettings, version);
    }

    // The mixer is set up once after the loop, however many audio keys changed. When
    // `applyMixerSettings` is false the gathered record is dropped. A driver that fails brings up
    // a message, and the other settings stay applied.
    if (applyMixerSettings && !playerMaster->applyNewMixerSettings(mixerSettings, allowMixerStart))
        SystemMessage(*screen, SystemMessage::SoundDriverFailed).show();
}

// The first matching branch wins: exact names come first, then the numbered families, then the
// font families. Where a target object may not exist yet, its branch tests for null and passes the
// value over, while the pair stays in the database.
void Tracker::applySettingByKey(KwDictionaryKey* key, TMixerSettings& mixerSettings, kw_uint32 version)
{
    const KwString& name = key->getKey();
    const char* k = name.getStrBuffer();
    kw_uint32 v = key->getIntValue();
    // A number from a damaged file is brought into range, and the pair
    // keeps the value in use.
    if (SettingRanges::clamp(name, v) && v != key->getIntValue())
        key->store(v);
    const kw_int32 n = static_cast<kw_int32>(v);
    const bool flag = v != 0;
    auto is = [k](const char* other) { return std::strcmp(k, other) == 0; };

    // Audio: gathered for the player master.
    if (is("BUFFERSIZE")) {
        // A number from an older database does not reach the mixer record. The pair is given the
        // preferred size instead, so a later reading through `getMixerSettingsFromDatabase` finds
        // that size.
        if (version >= TrackerConfig::firstVersionWithSampleBufferSize)
            mixerSettings.bufferSize = n;
        else
            key->store(static_cast<kw_uint32>(PlayerMaster::getPreferredBufferSize()));
    } else if (is("MIXERFREQ")) {
        mixerSettings.mixFreq = n;
    } else if (is("MIXERVOLUME")) {
        mixerSettings.mixerVolume = n;
    } else if (is("MIXERSHIFT")) {
        // The stored scale runs opposite to the mixer's: 0 becomes 2, 1 stays 1 and 2 becomes 0.
        // `getMixerSettingsFromDatabase` makes the same turn, and the two must stay alike.
        mixerSettings.mixerShift = 2 - n;
    } else if (is("RAMPING")) {
        mixerSettings.ramping = n;
    } else if (is("INTERPOLATION")) {
        mixerSettings.resampler = n;
    } else if (is("FORCEPOWEROFTWOBUFFERSIZE")) {
        mixerSettings.powerOfTwoCompensation = n;
    } else if (is("AUDIODRIVER")) {
        mixerSettings.setAudioDriverName(key->getStringValue().getStrBuffer());
    } else if (is("VIRTUALCHANNELS")) {
        mixerSettings.numVirtualChannels = n;
    }
    // The current document's player and the play mode.
    else if (is("PLAYMODEKEEPSETTINGS")) {
        if (sectionQuickOptions != nullptr)
            sectionQuickOptions->setKeepSettings(flag);
    } else if (is("PLAYMODE")) {
        const KwString& mode = key->getStringValue();
        // The mode is stored by name. Both ProTracker names are matched here, and any other text
        // selects FastTracker 2.
        if (mode == "PROTRACKER2" || mode == "PROTRACKER3") {
            playerController->switchPlayMode(mode == "PROTRACKER2" ? PlayerController::PlayModeProTracker2
                                                                   : PlayerController::PlayModeProTracker3,
                                             false);
            // The play mode has changed by now in either case; only the cut to four channels
            // depends on this check.
            if (patternsUseOnlyFourChannels(moduleEditor->getModule()))
                setModuleNumChannels(4);
        } else {
            playerController->switchPlayMode(PlayerController::PlayModeFastTracker2, false);
        }
    } else if (is("PLAYMODE_ADVANCED_ALLOW8xx")) {
        playerController->enablePlayModeOption(PlayerController::PlayModeOptionAllow8xx, flag);
    } else if (is("PLAYMODE_ADVANCED_ALLOWE8x")) {
        playerController->enablePlayModeOption(PlayerController::PlayModeOptionAllowE8x, flag);
    } else if (is("PLAYMODE_ADVANCED_PTPITCHLIMIT")) {
        playerController->enablePlayModeOption(PlayerController::PlayModeOptionPTPitchLimit, flag);
    } else if (is("PLAYMODE_ADVANCED_PTPANNING")) {
        kw_uint8 panning[PlayerController::MaxChannels];
        const kw_uint32 count = static_cast<kw_uint32>(TrackerConfig::numPlayerChannels);
        // The count is checked before decoding so that the local array cannot be overrun. The
        // channels are set only after the whole text has decoded, so a text that fails leaves the
        // panning as it was.
        if (count <= sizeof(panning) && KwTools::decodeByteArray(panning, count, key->getStringValue()))
            for (kw_uint32 i = 0; i < count; i++)
                playerController->setPanning(static_cast<kw_uint8>(i), panning[i]);
    } else if (is("MULTICHN_RECORD")) {
        playerMaster->setMultiChannelRecord(flag);
    } else if (is("MULTICHN_KEYJAZZ")) {
        playerMaster->setMultiChannelKeyJazz(flag);
    } else if (is("MULTICHN_RECORDKEYOFF")) {
        recorderLogic->setRecordKeyOff(flag);
    } else if (is("MULTICHN_RECORDNOTEDELAY")) {
        recorderLogic->setRecordNoteDelay(flag);
    } else if (is("TABS_STOPBACKGROUNDBEHAVIOUR")) {
        // 0 turns both behaviours off, 1 stops on a tab switch and 2 goes to the player logic.
        // Both targets are written each time, so changing from 1 to 2 also clears the first.
        // Larger numbers change nothing.
        if (v <= 2) {
            tabManager->stopOnTabSwitch = v == 1;
            playerLogic->setStopBackgroundBehaviour(v == 2);
        }
    } else if (is("TABS_TABSWITCHRESUMEPLAY")) {
        tabManager->resumePlayOnTabSwitch = flag;
    }
    // The screen, the fonts and the colours.
    else if (is("FULLSCREEN")) {
        if (screen->isFullScreen() != flag) {
            const bool switched = screen->goFullScreen(flag);
            // The pair records the state the screen really reached. If full screen was asked for
            // and refused, 0 is stored, and the message follows after that.
            key->store(screen->isFullScreen() ? 1 : 0);
            if (!switched)
                SystemMessage(*screen, SystemMessage::VideoModeUnavailable).show();
        }
    } else if (is("ACTIVECOLORS")) {
        const TColorPalette palette = ColorPaletteContainer::decodePalette(key->getStringValue());
        GlobalColorConfig* colors = GlobalColorConfig::getInstance();
        // The loop stops at the shorter of the palette and 40 entries, so a short palette leaves
        // the remaining colours unchanged.
        for (kw_int32 i = 0; i < palette.numColors && i < 40; i++)
            colors->setColor(static_cast<GlobalColorConfig::GlobalColors>(i), palette.colors[i]);
    } else if (is("TITLEPAGE")) {
        TitlePageManager(*screen).showTitlePage(static_cast<TitlePageManager::Pages>(v), false);
    } else if (is("SCOPES")) {
        // Bit 0 tells whether the scopes are shown and the higher bits are passed on as a second
        // number: 5 gives true and 2.
        showScopes((v & 1) != 0, v >> 1);
    } else if (is("EXTENDEDORDERLIST")) {
        expandOrderlist(flag);
    }
    // Pattern editing.
    else if (is("WRAPAROUND")) {
        setCursorWrapAround(flag, false);
    } else if (is("PROSPECTIVE")) {
        setProspectiveMode(flag, false);
    } else if (is("FOLLOWSONG")) {
        setFollowSong(flag, false);
    } else if (is("LIVESWITCH")) {
        setLiveSwitch(flag, false);
    } else if (is("EDITMODE")) {
        switchEditMode(static_cast<EditModes>(v));
    } else if (applyPatternGridSetting(name, v)) {
    } else if (is("INSTRUMENTBACKTRACE")) {
        getPatternEditor()->setInstrumentBackTrace(flag);
    } else if (is("PATTERNAUTORESIZE")) {
        getPatternEditor()->setAutoResize(flag);
    }
    // Sample editing.
    else if (is("SAMPLEEDITORUNDOBUFFER")) {
        getSampleEditor()->enableUndoStack(flag);
    } else if (is("SAMPLEEDITORDECIMALOFFSETS")) {
        if (sectionSamples != nullptr)
            sectionSamples->setOffsetFormat(v);
    } else if (is("SAMPLEEDITORLASTVALUES")) {
        SampleEditorControl* waveform = sectionSamples != nullptr ? sectionSamples->getSampleEditorControl(false) : nullptr;
        // The dictionary belongs to this branch and is deleted below even when there is no
        // waveform control to receive it. Deleting null does nothing, so a text that gave no
        // dictionary needs no case of its own.
        KwDictionary* values = KwDictionary::createFromString(key->getStringValue());
        if (values != nullptr && waveform != nullptr)
            waveform->getLastValues().restoreFromDictionary(*values);
        delete values;
    }
    // Sections.
    else if (is("INTERNALDISKBROWSER")) {
        useInternalDiskBrowser = flag;
    } else if (is("INTERNALDISKBROWSERSETTINGS")) {
        // A disk menu that is not built yet is passed over. `shutDown` writes this key only for an
        // initialised menu, so the stored value survives a session in which the menu was not
        // opened.
        if (sectionDiskMenu != nullptr && sectionDiskMenu->isInitialised())
            sectionDiskMenu->setConfigUInt32(v);
    } else if (is("INTERNALDISKBROWSERLASTPATH")) {
        if (sectionDiskMenu != nullptr && sectionDiskMenu->isInitialised())
            sectionDiskMenu->setCurrentPath(key->getStringValue(), false);
    } else if (name.startsWith("HDRECORDER_")) {
        if (sectionHDRecorder != nullptr && sectionHDRecorder->isInitialised()) {
            // The shift is handed over as stored here, without the turn that `MIXERSHIFT` gets.
            // The prefix has already claimed the key, so an unlisted recorder name ends here
            // without effect.
            if (is("HDRECORDER_MIXFREQ"))
                sectionHDRecorder->setSettingsFrequency(n);
            else if (is("HDRECORDER_MIXERVOLUME"))
                sectionHDRecorder->mixerVolume = n;
            else if (is("HDRECORDER_MIXERSHIFT"))
                sectionHDRecorder->setSettingsMixerShift(n);
            else if (is("HDRECORDER_RAMPING"))
                sectionHDRecorder->setSettingsRamping(flag);
            else if (is("HDRECORDER_INTERPOLATION"))
                sectionHDRecorder->setSettingsResampler(v);
            else if (is("HDRECORDER_ALLOWMUTING"))
                sectionHDRecorder->setSettingsAllowMuting(flag);
        }
    } else if (is("ENVELOPEEDITORSCALE")) {
        if (sectionInstruments != nullptr && sectionInstruments->getEnvelopeEditorControl() != nullptr)
            sectionInstruments->getEnvelopeEditorControl()->setScale(n);
    } else if (is("AUTOESTPLAYTIME")) {
        // Switching the option on runs an estimate at once; switching it off needs no action.
        if (flag)
            estimateSongLength(false);
    } else {
        // Each family returns as soon as it matches, so the font loop at the end sees only names
        // that none of them claimed.
        kw_int32 index;
        if (numberAfter(name, "PREDEFCOLORPALETTE_", index)) {
            if (sectionSettings != nullptr)
                sectionSettings->setEncodedPalette(index, key->getStringValue());
            return;
        }
        // One variable serves both tests: a failed first test leaves `index` untouched and the
        // second then fills it. The prefix is looked at again below to choose the envelope type.
        if (numberAfter(name, "PREDEFENVELOPEVOLUME_", index) || numberAfter(name, "PREDEFENVELOPEPANNING_", index)) {
            if (sectionInstruments != nullptr)
                sectionInstruments->setEncodedEnvelope(name.startsWith("PREDEFENVELOPEVOLUME_")
                                                           ? SectionInstruments::EnvelopeTypeVolume
                                                           : SectionInstruments::EnvelopeTypePanning,
                                                       index, key->getStringValue());
            return;
        }
        if (numberAfter(name, "EFFECTMACRO_", index)) {
            // The effect sits in the high byte and its operand in the low one: 3136 is 12 * 256 +
            // 64, so it gives effect 12 with operand 64. `shutDown` packs the pair in the same
            // way.
            getPatternEditor()->setMacroOperands(index, static_cast<kw_uint8>((v >> 8) & 255),
                                                 static_cast<kw_uint8>(v & 255));
            return;
        }
        if (numberAfter(name, "OPTIMIZER_", index)) {
            // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
            if (index >= 0 && sectionOptimize != nullptr && sectionOptimize->isInitialised())
                sectionOptimize->setOptimizeCheckBoxFlags(static_cast<kw_uint32>(index), v);
            return;
        }
        // A font key is the internal name of its family, so each family is asked for its name. A
        // key that matches none of them is ignored without a message.
        for (kw_int32 id = 0; id <= KwFont::FONT_LAST; id++) {
            const KwFont::FontID family = static_cast<KwFont::FontID>(id);
            if (is(KwFont::getFamilyInternalName(family)))
                KwFont::selectFontFace(family, key->getStringValue().getStrBuffer());
        }
    }
}

// Reads the audio keys straight into a record without applying or storing anything. Unlike
// `applySettingByKey` it neither clamps a number nor looks at the version, and -1 marks a number
// the database lacks.
void Tracker::getMixerSettingsFromDatabase(TMixerSettings& mixerSettings, TrackerSettingsDatabase& settings)
{
    auto number = [&settings](const char* key) {
        const KwDictionaryKey* pair = settings.restore(key);
        return pair != nullptr ? static_cast<kw_int32>(pair->getIntValue()) : -1;
    };
    mixerSettings.mixFreq = number("MIXERFREQ");
    mixerSettings.bufferSize = number("BUFFERSIZE");
    mixerSettings.mixerVolume = number("MIXERVOLUME");
    const kw_int32 shift = number("MIXERSHIFT");
    // The missing mark must be tested before the turn: 2 - (-1) would give 3, which no longer
    // reads as missing.
    mixerSettings.mixerShift = shift == -1 ? -1 : 2 - shift;
    mixerSettings.powerOfTwoCompensation = number("FORCEPOWEROFTWOBUFFERSIZE");
    mixerSettings.resampler = number("INTERPOLATION");
    mixerSettings.ramping = number("RAMPING");
    const KwDictionaryKey* driver = settings.restore("AUDIODRIVER");
    // A null name stands for a missing driver key, as -1 does for the numbers.
    mixerSettings.setAudioDriverName(driver != nullptr ? driver->getStringValue().getStrBuffer() : nullptr);
    mixerSettings.numVirtualChannels = number("VIRTUALCHANNELS");
}
