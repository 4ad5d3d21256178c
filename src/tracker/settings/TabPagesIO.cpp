// The I/O pages: audio output, mix frequency and frequency table, jam
// channels and multichannel options.
#include "settings/TabPages.h"

#include "config/TrackerConfig.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "playback/PlayerMaster.h"
#include "settings/SectionSettings.h"

#include <cstdio>

// Builds the three I/O pages and fills them from the settings database, except that the frequency
// table choice comes from the current module. In each page init() creates the controls under ids
// from SectionSettings, and update() finds them again by those ids, so init() has to come first.
// Where a radio group shows a stored number, the order of its captions is part of the meaning,
// because the index of the choice is derived from that number.
typedef SectionSettings S;

namespace {

// A text shorter than the width is right-aligned in it.
KwString rightAligned(const char* text, int width)
{
    // The width is a minimum: "50%" in 4 becomes " 50%", while a longer text keeps its full
    // length, up to the 63 characters that fit the buffer.
    char out[64];
    std::snprintf(out, sizeof out, "%*s", width, text);
    return KwString(out);
}

} // namespace

// --- Audio output ------------------------------------------------------------------

void TabPageIO_1::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addLabel(0, "Driver:", 4, 4);
    addButton(S::ButtonDriver, "Select Driver\xef", 64, 3, 90, 11, true);
    addLabel(0, "Buffer:", 4, 17);
    // The placeholder has nine characters, the width that bufferText() aligns to.
    addValueText(S::TextBufferSize, "000ms(xx)", 60, 17);
    // Positions 0 to 511 stand for 32 to 16384 frames in steps of 32; update() does the conversion
    // and depends on this maximum.
    addSlider(S::SliderBufferSize, 4, 27, 151, 511, 8192);
    addLabel(S::TextForcePowerOfTwo, "Force 2^n sizes:", 4, 40);
    addCheckBox(S::CheckBoxForcePowerOfTwo, 144, 39);
    addLabel(0, "Mixervol:", 4, 52);
    addValueText(S::TextMixerVolume, "100%", 76, 52);
    addSlider(S::SliderMixerVolume, 4, 62, 151, 256, 8192);
    addLabel(0, "Amp:", 4, 77);
    static const char* const amps[3] = {"25%", "50%", "100%"};
    // The caption index is the MIXERSHIFT value itself, so the captions can't be reordered without
    // changing what is stored.
    KwRadioGroup* amp = addRadioGroup(S::RadioAmplify, 42, 74, 120, 16, amps, 3, true);
    amp->setHorizontal(true);
    addLabel(0, "Resampling:", 4, 91);
    addButton(S::ButtonResampler, "Select\xef", 96, 89, 58, 11, true);
    addLabel(0, "Volume ramping:", 4, 103);
    addCheckBox(S::CheckBoxRamping, 144, 102);
}

KwString TabPageIO_1::bufferText(kw_int32 s, kw_int32 mixFrequency)
{
    const kw_int32 rate = mixFrequency > 0 ? mixFrequency : 11025;
    // Negative sizes become 0 before the cast, which would otherwise turn -1 into 4294967295
    // frames.
    const kw_uint32 frames = s > 0 ? static_cast<kw_uint32>(s) : 0;
    const float ms = PlayerMaster::convertBufferSizeToMillis(static_cast<kw_uint32>(rate), frames);
    const kw_int32 m = static_cast<kw_int32>(ms);
    // Cuts off rather than rounds: 11.61 ms gives 116, and 116 % 10 leaves the digit 6.
    const kw_int32 t = static_cast<kw_int32>(ms * 10.0f) % 10;
    char out[64];
    // Sizes below 1000 frames are printed in full, larger ones in thousands with one digit cut
    // off, so 1024 reads 1.0k and 16384 reads 16.3k. Times from 1000 ms on are given in seconds:
    // 1486 ms reads 1.4s.
    if (s < 1000) {
        if (m < 1000)
            std::snprintf(out, sizeof out, "%i.%ims(%i)", m, t, s);
        else
            std::snprintf(out, sizeof out, "%i.%is(%i)", m / 1000, (m / 100) % 10, s);
    } else if (m < 100) {
        // Tenths of a millisecond are kept only below 100 ms here, which keeps the text short:
        // 1024 frames at 44100 Hz read 23.2ms(1.0k), but 4096 at 11025 Hz read 371ms(4.0k).
        std::snprintf(out, sizeof out, "%i.%ims(%i.%ik)", m, t, s / 1000, (s / 100) % 10);
    } else if (m < 1000) {
        std::snprintf(out, sizeof out, "%ims(%i.%ik)", m, s / 1000, (s / 100) % 10);
    } else {
        std::snprintf(out, sizeof out, "%i.%is(%i.%ik)", m / 1000, (m / 100) % 10, s / 1000, (s / 100) % 10);
    }
    // Pads short texts only: 32 frames at 44100 Hz give 0.7ms(32), which is nine characters
    // already.
    return rightAligned(out, 9);
}

void TabPageIO_1::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    const bool powerOfTwo = number(settings, "FORCEPOWEROFTWOBUFFERSIZE") != 0;
    const kw_int32 b = number(settings, "BUFFERSIZE");
    const kw_int32 s = powerOfTwo ? PlayerMaster::roundToNearestPowerOfTwo(b) : b;
    setText(S::TextBufferSize, bufferText(s, number(settings, "MIXERFREQ")).getStrBuffer());
    // The slider follows the stored size, not the rounded one in the text. A stored 480 sits at
    // 480 / 32 - 1 = 14 even when the text shows a power of two.
    setSliderValue(S::SliderBufferSize, b / 32 - 1);
    setChecked(S::CheckBoxForcePowerOfTwo, powerOfTwo);

    const kw_int32 volume = number(settings, "MIXERVOLUME");
    char percent[16];
    // A volume of 256 is 100%. The division cuts off, so 128 reads 50% and 255 reads 99%.
    std::snprintf(percent, sizeof percent, "%i%%", volume * 100 / 256);
    setText(S::TextMixerVolume, rightAligned(percent, 4).getStrBuffer());
    setSliderValue(S::SliderMixerVolume, volume);
    setChoice(S::RadioAmplify, number(settings, "MIXERSHIFT"));
    setChecked(S::CheckBoxRamping, number(settings, "RAMPING") != 0);
}

// --- Mix frequency and frequency table -------------------------------------------------

void TabPageIO_2::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Mixer Resolution", 2, 2);
    // The items point into this array, so it has to stay alive until addRadioGroup() returns.
    // Sixteen bytes hold any 32-bit number followed by " Hz".
    char names[TrackerConfig::numMixFrequencies][16];
    const char* items[TrackerConfig::numMixFrequencies];
    for (kw_int32 i = 0; i < TrackerConfig::numMixFrequencies; i++) {
        std::snprintf(names[i], sizeof names[i], "%i Hz", TrackerConfig::mixFrequencies[i]);
        items[i] = names[i];
    }
    // Each rate takes 14 pixels from y 13. Four end at 69, just above the separator at 70; a
    // longer table would need the lower half moved down.
    addRadioGroup(S::RadioMixFrequency, 0, 13, 160, TrackerConfig::numMixFrequencies * 14, items,
                  TrackerConfig::numMixFrequencies);
    addSeparator(0, 70, 158);
    addHeading("Frequency Table", 2, 76);
    static const char* const tables[2] = {"Amiga frequencies", "Linear frequencies"};
    addRadioGroup(S::RadioFrequencyTable, 0, 87, 160, 30, tables, 2);
}

void TabPageIO_2::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor)
{
    // A rate not in the table leaves the choice as it was.
    const kw_int32 rate = number(settings, "MIXERFREQ");
    // The loop index serves as the choice because init() listed the rates in table order.
    for (kw_int32 i = 0; i < TrackerConfig::numMixFrequencies; i++)
        if (TrackerConfig::mixFrequencies[i] == rate)
            setChoice(S::RadioMixFrequency, i);
    // The frequency table belongs to the song, so it is read from the module. Only the lowest bit
    // counts, 0 for Amiga and 1 for linear, and without a module the choice falls back to Amiga.
    const XModule* module = moduleEditor.getModule();
    setChoice(S::RadioFrequencyTable, module != nullptr ? module->header.freqtab & 1 : 0);
}

// --- Jam channels and multichannel ------------------------------------------------------

void TabPageIO_3::init(KwScreen* newScreen)
{
    createContainer(newScreen);
    addHeading("Instrument Playback", 2, 2);
    addLabel(0, "Jam channels:", 4, 15);
    addCheckBox(S::CheckBoxVirtualChannels, 144, 14);
    addValueText(S::TextVirtualChannels, "Use xx channels", 4, 27);
    addButton(S::ButtonVirtualChannelsPlus, TrackerConfig::stringButtonPlus, 128, 27, 12, 9);
    addButton(S::ButtonVirtualChannelsMinus, TrackerConfig::stringButtonMinus, 141, 27, 13, 9);
    addHeading("Multichannel", 2, 43);
    const struct
    {
        const char* label;
        kw_int32 id;
    } boxes[5] = {{"Recording:", S::CheckBoxMultiChannelRecord},
                  {"Keyjazzing:", S::CheckBoxMultiChannelKeyJazz},
                  {"Editing:", S::CheckBoxMultiChannelEdit},
                  {"Record key off:", S::CheckBoxMultiChannelRecordKeyOff},
                  {"Rec. note delays:", S::CheckBoxMultiChannelRecordNoteDelay}};
    // Rows are 12 pixels apart with the box one pixel above its label; the fifth label lands at y
    // 104.
    for (kw_int32 i = 0; i < 5; i++) {
        addLabel(0, boxes[i].label, 4, 56 + 12 * i);
        addCheckBox(boxes[i].id, 144, 55 + 12 * i);
    }
}

void TabPageIO_3::update(KwScreen*, TrackerSettingsDatabase* settings, ModuleEditor&)
{
    const kw_int32 channels = number(settings, "VIRTUALCHANNELS");
    char use[32];
    std::snprintf(use, sizeof use, "Use %02i", channels);
    setText(S::TextVirtualChannels, use);
    // The check box has no key of its own: a channel count of 0 means off, and any count above 0
    // ticks it.
    setChecked(S::CheckBoxVirtualChannels, channels > 0);
    setChecked(S::CheckBoxMultiChannelRecord, number(settings, "MULTICHN_RECORD") != 0);
    setChecked(S::CheckBoxMultiChannelKeyJazz, number(settings, "MULTICHN_KEYJAZZ") != 0);
    setChecked(S::CheckBoxMultiChannelEdit, number(settings, "MULTICHN_EDIT") != 0);
    setChecked(S::CheckBoxMultiChannelRecordKeyOff, number(settings, "MULTICHN_RECORDKEYOFF") != 0);
    setChecked(S::CheckBoxMultiChannelRecordNoteDelay, number(settings, "MULTICHN_RECORDNOTEDELAY") != 0);
}
