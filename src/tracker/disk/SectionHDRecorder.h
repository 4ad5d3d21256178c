// The hard-disk recorder panel: renders the current song, or a range of its
// order list, to a WAV file or into a sample slot of the module, with its own
// output settings (rate, amplification, mixer volume, resampler, ramping,
// whether muted channels stay muted). The renders are the document's module
// services; they run on the main thread under the wait state.
#pragma once

#include "core/KwString.h"
#include "dialogs/DialogResponder.h"
#include "document/AtomicSave.h"
#include "playback/ModuleServices.h"
#include "shell/SectionUpperLeft.h"

#include <vector>

class KwCheckBox;
class KwRadioGroup;

class SectionHDRecorder : public SectionUpperLeft
{
public:
    enum RecorderModes : kw_int32
    {
        RecorderModeToFile = 0,
        RecorderModeToSample = 1
    };

    enum ControlIDs : kw_int32
    {
        ContainerHDRecorder = 3048,
        ButtonExit = 33000,
        RadioFrequency = 33001,
        ButtonResampler = 33002,
        CheckBoxRamping = 33003,
        CheckBoxAllowMuting = 33004,
        TextFromOrder = 33005,
        ButtonFromPlus = 33006,
        ButtonFromMinus = 33007,
        TextToOrder = 33008,
        ButtonToPlus = 33009,
        ButtonToMinus = 33010,
        ButtonRecord = 33011,
        ButtonRecordAs = 33012,
        RadioAmplify = 33013,
        SliderMixerVolume = 33014,
        TextMixerVolume = 33015,
        ButtonTarget = 33016,
        TextFileName = 33017,
        TextInstrument = 33018,
        TextSample = 33019,
        ButtonInstrumentPlus = 33020,
        ButtonInstrumentMinus = 33021,
        ButtonSamplePlus = 33022,
        ButtonSampleMinus = 33023,
        ButtonAuto = 33024,
        DialogResampler = 33025,
        MessageBoxOverwrite = 33026
    };

    explicit SectionHDRecorder(Tracker& tracker);
    ~SectionHDRecorder() override;

    SectionHDRecorder(const SectionHDRecorder&) = delete;
    SectionHDRecorder& operator=(const SectionHDRecorder&) = delete;

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void update(bool repaint = true) override;
    void notifyInstrumentSelect(kw_int32 instrument) override;
    void notifySampleSelect(kw_int32 sample) override;

    // The range becomes the whole song.
    void adjustOrders();
    void setCurrentFileName(const KwString& fileName);
    void resetCurrentFileName();
    const KwString& getCurrentFileName() const { return currentFileName; }
    void validate();

    void showResamplerMessageBox();
    void getPeakLevel();
    void exportWAVAsFileName(const KwString& fileName);
    // Record's render into the file of the last or next file render; a file
    // there other than the one chosen or last written is asked about.
    void exportWAVAsCurrentFileName(bool asked = false);
    void exportWAVAs(const KwString& fileName);
    void exportWAVWithPanel(const KwString& defaultFileName);
    void exportWAVAsSample();

    kw_int32 getSettingsFrequency() const;
    void setSettingsFrequency(kw_int32 frequency);
    kw_int32 getSettingsMixerShift() const;
    void setSettingsMixerShift(kw_int32 shift);
    bool getSettingsRamping() const;
    void setSettingsRamping(bool on);
    bool getSettingsAllowMuting() const;
    void setSettingsAllowMuting(bool on);
    kw_uint32 getSettingsResampler() const { return resampler; }
    void setSettingsResampler(kw_uint32 index) { resampler = index; }
    void storeResampler(kw_uint32 index) { resampler = index; }

    // The render's parameters as the panel sets them; muting receives the
    // table the parameters point at (one byte per module channel).
    void buildParameters(ModuleServices::WAVWriterParameters& parameters, std::vector<zp_ubyte>& muting,
                         std::vector<zp_ubyte>& panning) const;
    // The message after a file render of that many frames, which ended so.
    static KwString getRecordedMessage(zp_sint32 frames, zp_sint32 sampleRate,
                                       PlayerGeneric::RenderEnd end = PlayerGeneric::RenderEndedWithSong);

    RecorderModes getRecorderMode() const { return recorderMode; }
    void setRecorderMode(RecorderModes mode) { recorderMode = mode; }
    kw_int32 getFromOrder() const { return fromOrder; }
    kw_int32 getToOrder() const { return toOrder; }
    kw_int32 getInsIndex() const { return insIndex; }
    kw_int32 getSmpIndex() const { return smpIndex; }

    // Read and set directly by the settings.
    kw_int32 mixerVolume;

private:
    class DialogResponderHDRec : public DialogResponder
    {
    public:
        explicit DialogResponderHDRec(SectionHDRecorder& recorder) : section(recorder) {}
        kw_int32 ActionOkay(KwObject* dialog) override;
        kw_int32 ActionCancel(KwObject*) override { return 0; }

    private:
        SectionHDRecorder& section;
    };

    KwRadioGroup* radioGroup(kw_int32 id) const;
    KwCheckBox* checkBox(kw_int32 id) const;
    kw_int32 songLength() const;

    RecorderModes recorderMode;
    kw_int32 fromOrder;
    kw_int32 toOrder;
    kw_uint32 resampler;
    kw_int32 insIndex;
    kw_int32 smpIndex;
    KwString currentFileName;
    // What was under currentFileName when it was chosen or last written.
    AtomicSave::FileIdentity currentFile;
};
