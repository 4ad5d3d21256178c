/*
 * Renders a range of the song's orders either to a WAV file or into one sample slot, and keeps the
 * panel that sets the render up. init builds the controls and must run before the settings are
 * read, since frequency, amplification, ramping and muting live only in their controls, while
 * orders, volume, resampler, target slot and file name are members. Button events change the
 * members and then call update, which limits several of them and writes them back to the controls.
 * Both kinds of render, and the volume estimate, take their settings from buildParameters and hand
 * them to the module services. File renders go through AtomicSave, and the identity of the file
 * last named or written decides whether recording again has to ask.
 */
#include "disk/SectionHDRecorder.h"

#include "config/TrackerConfig.h"
#include "config/TrackerSettingsDatabase.h"
#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwRadioGroup.h"
#include "controls/KwSeperator.h"
#include "controls/KwSlider.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwDialogBase.h"
#include "document/AtomicSave.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "panels/KwModalDialog.h"
#include "playback/PlayerController.h"
#include "playback/ResamplerHelper.h"
#include "sample/SampleEditor.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include "shell/dialogs/DialogListBox.h"

#include <cstdio>

namespace {

KwFont* tinyFont()
{
    return KwFont::getFont(KwFont::FONT_TINY);
}

// Shown in place of the file name for as long as isUntitled holds for the current name.
const char* const noFileName = "<None specified>";

// The name after the last '/' or '\'.
KwString lastComponent(const KwString& path)
{
    const char* text = path.getStrBuffer();
    // The cast to a signed index lets an empty path start at -1 and skip the loop.
    // "songs/TAKE.WAV" gives "TAKE.WAV"; a path that ends in a separator gives an empty name.
    for (kw_int32 i = static_cast<kw_int32>(path.length()) - 1; i >= 0; i--)
        if (text[i] == '/' || text[i] == '\\')
            return KwString(text + i + 1);
    return path;
}

// The extension is left out of the comparison, so the placeholder name still counts as no name
// once an extension such as .wav has been added. Record then goes through exportWAVAs to get a
// real name.
bool isUntitled(const KwString& name)
{
    return name.stripExtension() == KwString(TrackerConfig::untitledSong);
}

// One render into a temporary file beside the target, renamed over it only
// when the render succeeded: an older file of that name survives a failure.
struct FileRender
{
    // Both pointers are borrowed: the services and the parameters, with the arrays these point to,
    // must outlive the call of AtomicSave::save.
    ModuleServices* services;
    const ModuleServices::WAVWriterParameters* parameters;
    // Written by renderInto and read after the save returns, because the callback itself can only
    // report success or failure.
    zp_sint32 frames;
};

// The callback for AtomicSave::save; path is the temporary file and context the FileRender. A
// render of zero frames counts as a failure just as a negative result does, so it does not replace
// an older file.
bool renderInto(const char* path, void* context)
{
    FileRender* render = static_cast<FileRender*>(context);
    render->frames = render->services->exportToWAV(path, *render->parameters);
    return render->frames > 0;
}

} // namespace

// One responder serves both boxes of the section, so the dialog's ID decides what Okay means and
// also which type the dialog may be cast to.
kw_int32 SectionHDRecorder::DialogResponderHDRec::ActionOkay(KwObject* dialog)
{
    const kw_int32 id = static_cast<KwDialogBase*>(dialog)->getID();
    if (id == DialogResampler) {
        const kw_int32 index = static_cast<DialogListBox*>(dialog)->getListBox()->getSelectedIndex();
        // Without a selection the index is negative, and the resampler in use is kept.
        if (index >= 0)
            section.storeResampler(static_cast<kw_uint32>(index));
    } else if (id == MessageBoxOverwrite) {
        // Passing true skips the identity check, which would otherwise find the same file and put
        // the question again.
        section.exportWAVAsCurrentFileName(true);
    }
    return 0;
}

// A volume of 256 is 100%. insIndex and smpIndex both count from zero, and resampler is an index
// into the list of ResamplerHelper. No controls exist yet after construction.
SectionHDRecorder::SectionHDRecorder(Tracker& owner)
    : SectionUpperLeft(owner, nullptr, nullptr),
      mixerVolume(256),
      recorderMode(RecorderModeToFile),
      fromOrder(0),
      toOrder(0),
      resampler(1),
      insIndex(0),
      smpIndex(0),
      currentFileName(TrackerConfig::untitledSong)
{
    responder = new DialogResponderHDRec(*this);
}

SectionHDRecorder::~SectionHDRecorder() {}

// Lays out the panel with its top left corner at x, y and leaves it hidden. Captions such as "xx"
// are placeholders that the update at the end replaces.
void SectionHDRecorder::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container = new KwContainer(ContainerHDRecorder, screen, this, KwPoint(x, y),
                                             KwSize(screen->getWidth(), PanelHeight), false);
    container->setColor(TrackerConfig::colorThemeMain);
    sectionContainer = container;

    // Offsets throughout init are relative to the panel; this adds its origin, so a position read
    // back from a control has to have x taken off before it is used here again.
    auto at = [x, y](kw_int32 dx, kw_int32 dy) { return KwPoint(x + dx, y + dy); };
    auto add = [container](KwControl* c) {
        container->addControl(c);
        return c;
    };
    auto text = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, bool shadow = true,
                    bool underlined = false) {
        KwStaticText* t = new KwStaticText(id, screen, nullptr, at(dx, dy), caption, shadow, underlined);
        add(t);
        return t;
    };
    // The section itself listens unless another listener is given. The font is set before the
    // text.
    auto button = [&](kw_int32 id, const char* caption, kw_int32 dx, kw_int32 dy, kw_int32 w, kw_int32 h,
                      bool tiny = false, EventListenerInterface* listener = nullptr) {
        KwButton* b = new KwButton(id, screen, listener != nullptr ? listener : this, at(dx, dy), KwSize(w, h),
                                   true, true, true);
        if (tiny)
            b->setFont(tinyFont());
        b->setText(caption);
        add(b);
        return b;
    };
    auto separator = [&](kw_int32 dx, kw_int32 dy, kw_uint32 length, bool horizontal) {
        add(new KwSeperator(0, screen, at(dx, dy), length, TrackerConfig::colorThemeMain, horizontal));
    };

    text(LabelPlain, "HD Recorder", 2, 2, true, true);
    separator(2, 87, 315, true);
    // These two report to the tracker instead of this section, which is why handleEvent has no
    // case for them.
    button(ButtonSampleEditor, "Smp.Ed.", 280, 90, 36, 8, true, &tracker);
    button(ButtonInstrumentEditor, "Ins.Ed.", 280, 99, 36, 8, true, &tracker);
    button(ButtonExit, "Exit", 280, 108, 36, 8, true);

    text(LabelPlain, "Output:", 4, 18);
    KwRadioGroup* frequencies = new KwRadioGroup(RadioFrequency, screen, this, at(2, 28), KwSize(88, 4 * 14), 5);
    frequencies->setColor(TrackerConfig::colorThemeMain);
    // The items must keep the order of mixFrequencies, because the group's choice is used directly
    // as an index into that array.
    for (kw_int32 i = 0; i < TrackerConfig::numMixFrequencies; i++) {
        char item[16];
        std::snprintf(item, sizeof item, "%i Hz", TrackerConfig::mixFrequencies[i]);
        frequencies->addItem(item);
    }
    frequencies->setChoice(2);
    add(frequencies);

    text(LabelPlain, "Amplify:", 4, 91);
    KwRadioGroup* amplify = new KwRadioGroup(RadioAmplify, screen, this, at(2, 100), KwSize(180, 20), 5);
    amplify->setColor(TrackerConfig::colorThemeMain);
    amplify->setHorizontal(true);
    // The order matters here too: getSettingsMixerShift turns choices 0, 1 and 2 into shifts 2, 1
    // and 0.
    for (const char* item : {"25%", "50%", "100%"})
        amplify->addItem(item);
    amplify->setChoice(1);
    add(amplify);

    separator(142, 88, 28, false);
    text(LabelPlain, "Mixer Volume:", 146, 91);
    text(TextMixerVolume, "100%", 146, 105, false);
    KwSlider* slider = new KwSlider(SliderMixerVolume, screen, this, at(182, 104), 91, true);
    // The slider's range is that of mixerVolume, so its value is taken over without scaling.
    slider->setMaxValue(256);
    slider->setBarSize(16384, false);
    add(slider);
    button(ButtonAuto, "Auto", 251, 91, 21, 9, true);
    separator(275, 88, 28, false);

    separator(82, 14, 73, false);
    text(LabelPlain, "Quality:", 88, 18);
    text(LabelPlain, "Resampler:", 88, 31);
    button(ButtonResampler, "Select\xef", 172, 29, 46, 11, true);
    text(LabelPlain, "Volume ramping:", 88, 43);
    add(new KwCheckBox(CheckBoxRamping, screen, this, at(208, 42), true));
    separator(83, 55, 233, true);
    text(LabelPlain, "Allow muting:", 88, 60);
    add(new KwCheckBox(CheckBoxAllowMuting, screen, this, at(208, 59), false));

    separator(222, 14, 59, false);
    text(LabelPlain, "Range:", 228, 18);
    text(LabelPlain, "From", 228, 31);
    text(TextFromOrder, "xx", 268, 31, false)->setHexValue(fromOrder, 2);
    button(ButtonFromPlus, TrackerConfig::stringButtonPlus, 287, 30, 12, 9);
    button(ButtonFromMinus, TrackerConfig::stringButtonMinus, 300, 30, 12, 9);
    text(LabelPlain, "To", 228, 43);
    text(TextToOrder, "xx", 268, 43, false)->setHexValue(toOrder, 2);
    button(ButtonToPlus, TrackerConfig::stringButtonPlus, 287, 42, 12, 9);
    button(ButtonToMinus, TrackerConfig::stringButtonMinus, 300, 42, 12, 9);
    button(ButtonRecord, "Record", 228, 58, 52, 12);
    button(ButtonRecordAs, "As\xef", 281, 58, 34, 12);
    separator(83, 72, 233, true);

    KwButton* target = new KwButton(ButtonTarget, screen, this, at(85, 75), KwSize(42, 11), false, true, true);
    target->setColor(TrackerConfig::colorThemeMain);
    target->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
    target->setText("File:");
    add(target);

    KwStaticText* fileName =
        new KwStaticText(TextFileName, screen, nullptr, at(132, 77), "123456789012345678901234", false, false, true);
    fileName->setExtent(KwSize(184, 8));
    add(fileName);

    // The instrument and sample steppers follow their texts.
    KwStaticText* instrumentText = text(TextInstrument, "Ins:xx", 134, 77, false);
    // Works out each position from the width of the text before it. If "Ins:xx" were 48 wide, plus
    // would sit at 134 + 48 + 9 = 191, minus at 205 and the sample text at 228.
    kw_int32 nx = instrumentText->getLocation().x - x + instrumentText->getSize().width + 9;
    button(ButtonInstrumentPlus, TrackerConfig::stringButtonPlus, nx, 76, 13, 9);
    nx += 13 + 1;
    button(ButtonInstrumentMinus, TrackerConfig::stringButtonMinus, nx, 76, 13, 9);
    nx += 13 + 10;
    KwStaticText* sampleText = text(TextSample, "Smp:xx", nx, 77, false);
    nx += sampleText->getSize().width + 9;
    button(ButtonSamplePlus, TrackerConfig::stringButtonPlus, nx, 76, 13, 9);
    nx += 13 + 1;
    button(ButtonSampleMinus, TrackerConfig::stringButtonMinus, nx, 76, 13, 9);

    // The container has to be on the screen before update runs, since update looks it up through
    // the screen by its ID.
    screen->addControl(container);
    initialised = true;
    update(false);
    showSection(false);
}

// --- Lookups and settings --------------------------------------------------------

KwRadioGroup* SectionHDRecorder::radioGroup(kw_int32 id) const
{
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
    KW_ASSERT(c != nullptr && "radioGroup");
    return static_cast<KwRadioGroup*>(c);
}

KwCheckBox* SectionHDRecorder::checkBox(kw_int32 id) const
{
    KwControl* c = sectionContainer != nullptr ? sectionContainer->getControlByID(id) : nullptr;
    KW_ASSERT(c != nullptr && "checkBox");
    return static_cast<KwCheckBox*>(c);
}

// Read from the module each time, so it follows edits of the order list. The last valid order is
// one less than this.
kw_int32 SectionHDRecorder::songLength() const
{
    return static_cast<kw_int32>(tracker.moduleEditor->getModule()->header.ordnum);
}

kw_int32 SectionHDRecorder::getSettingsFrequency() const
{
    KwRadioGroup* group = radioGroup(RadioFrequency);
    KW_ASSERT(group->getChoice() < TrackerConfig::numMixFrequencies);
    return TrackerConfig::mixFrequencies[group->getChoice()];
}

// A frequency that is not in the table leaves the present choice as it is.
void SectionHDRecorder::setSettingsFrequency(kw_int32 frequency)
{
    for (kw_int32 i = 0; i < TrackerConfig::numMixFrequencies; i++)
        if (TrackerConfig::mixFrequencies[i] == frequency)
            radioGroup(RadioFrequency)->setChoice(i);
}

// Each shift halves the level, so the choice is reversed: 25% is choice 0 and gives shift 2, 100%
// is choice 2 and gives shift 0.
kw_int32 SectionHDRecorder::getSettingsMixerShift() const
{
    KwRadioGroup* group = radioGroup(RadioAmplify);
    KW_ASSERT(group->getChoice() < 3);
    return 2 - group->getChoice();
}

void SectionHDRecorder::setSettingsMixerShift(kw_int32 shift)
{
    KW_ASSERT(shift >= 0 && shift < 3);
    radioGroup(RadioAmplify)->setChoice(2 - shift);
}

bool SectionHDRecorder::getSettingsRamping() const
{
    return checkBox(CheckBoxRamping)->isChecked();
}

void SectionHDRecorder::setSettingsRamping(bool on)
{
    checkBox(CheckBoxRamping)->checkIt(on);
}

bool SectionHDRecorder::getSettingsAllowMuting() const
{
    return checkBox(CheckBoxAllowMuting)->isChecked();
}

void SectionHDRecorder::setSettingsAllowMuting(bool on)
{
    checkBox(CheckBoxAllowMuting)->checkIt(on);
}

// --- State --------------------------------------------------------------------------

void SectionHDRecorder::adjustOrders()
{
    // Selects the whole song. Only the members change here; the panel shows the new range after
    // the next update.
    fromOrder = 0;
    toOrder = songLength() - 1;
}

void SectionHDRecorder::setCurrentFileName(const KwString& fileName)
{
    // Whoever names the file has asked before a file there is replaced.
    currentFileName = fileName;
    // The identity is taken at the moment of naming, so that a later Record can tell this file
    // from one that has replaced it.
    currentFile = AtomicSave::identify(fileName.getStrBuffer());
    update(false);
}

void SectionHDRecorder::resetCurrentFileName()
{
    currentFileName = TrackerConfig::untitledSong;
    // The identity goes together with the name, so that the old file is not compared with one
    // named later.
    currentFile = AtomicSave::FileIdentity();
    update(false);
}

void SectionHDRecorder::notifyInstrumentSelect(kw_int32 instrument)
{
    // Instruments arrive counted from one and are stored from zero; notifySampleSelect gets a
    // number that already counts from zero.
    insIndex = instrument - 1;
    // A hidden or unbuilt panel is left alone; the index is kept, and the next update shows it.
    if (sectionContainer != nullptr && sectionContainer->isVisible())
        update(true);
}

void SectionHDRecorder::notifySampleSelect(kw_int32 sample)
{
    smpIndex = sample;
    if (sectionContainer != nullptr && sectionContainer->isVisible())
        update(true);
}

// Brings the target slot into the range the module has now. The instrument comes first because the
// number of sample slots depends on it. With 3 used samples, a smpIndex of 5 becomes 2.
void SectionHDRecorder::validate()
{
    ModuleEditor* document = tracker.moduleEditor;
    const kw_int32 instruments = static_cast<kw_int32>(document->getModule()->header.insnum);
    if (insIndex > instruments - 1)
        insIndex = instruments - 1;
    // The lower limit is applied after the upper one: with no instruments the upper limit gives
    // -1, which this turns into 0.
    if (insIndex < 0)
        insIndex = 0;
    const ModuleEditor::EditorInstrument* info = document->getInstrumentInfo(insIndex);
    // Without information on the instrument, the full number of slots is allowed.
    const kw_int32 slots = info != nullptr ? info->numUsedSamples : ModuleEditor::SlotsPerInstrument;
    if (smpIndex > slots - 1)
        smpIndex = slots - 1;
    if (smpIndex < 0)
        smpIndex = 0;
}

// Limits the members first and then writes them to the controls, so callers may change a member
// and leave the rest to this method. It finds the container through the screen and therefore needs
// init to have added it.
void SectionHDRecorder::update(bool repaint)
{
    KwScreen* screen = tracker.screen;
    KwControl* c = screen->getControlByID(ContainerHDRecorder);
    KW_ASSERT(c != nullptr && c->isContainer() && "container");
    KwContainer* container = static_cast<KwContainer*>(c);
    KwStaticText* from = static_cast<KwStaticText*>(container->getControlByID(TextFromOrder));
    KwStaticText* to = static_cast<KwStaticText*>(container->getControlByID(TextToOrder));
    KW_ASSERT(from != nullptr && to != nullptr && "staticText");
    KwStaticText* volume = static_cast<KwStaticText*>(container->getControlByID(TextMixerVolume));
    KW_ASSERT(volume != nullptr && "text");
    KwSlider* slider = static_cast<KwSlider*>(container->getControlByID(SliderMixerVolume));
    KW_ASSERT(slider != nullptr && "slider");

    if (fromOrder < 0)
        fromOrder = 0;
    if (toOrder < fromOrder)
        toOrder = fromOrder;
    // A song that has become shorter pulls the end back: with 8 orders left, 20 becomes 7.
    if (toOrder > songLength() - 1)
        toOrder = songLength() - 1;

    from->setHexValue(fromOrder, 2);
    to->setHexValue(toOrder, 2);

    // The division is in whole numbers: a volume of 128 gives 50, and 100 gives 39.
    char percent[16];
    // Four characters in all: " 50%", "100%".
    std::snprintf(percent, sizeof percent, "%3i%%", mixerVolume * 100 / 256);
    volume->setText(percent);

    slider->setCurrentValue(static_cast<kw_uint32>(mixerVolume));
    slider->setBarPosition(slider->positionFromValue(static_cast<kw_uint32>(mixerVolume)), false);

    KwButton* target = static_cast<KwButton*>(container->getControlByID(ButtonTarget));
    KwControl* recordAs = container->getControlByID(ButtonRecordAs);
    KwStaticText* fileName = static_cast<KwStaticText*>(container->getControlByID(TextFileName));
    KwStaticText* instrument = static_cast<KwStaticText*>(container->getControlByID(TextInstrument));
    KwStaticText* sample = static_cast<KwStaticText*>(container->getControlByID(TextSample));
    const bool toSample = recorderMode == RecorderModeToSample;
    if (toSample) {
        // The slot is checked only in this mode, so the indices may be out of range while a file
        // is the target; exportWAVAsSample checks them again before it uses them.
        validate();
        target->setText("Samp:");
        recordAs->enable(false);
        fileName->hide(true);
        char line[16];
        // Both numbers are hexadecimal, but only the instrument is shown counted from one:
        // insIndex 9 reads "Ins:a", smpIndex 9 reads "Smp:9".
        std::snprintf(line, sizeof line, "Ins:%x", insIndex + 1);
        instrument->setText(line);
        std::snprintf(line, sizeof line, "Smp:%x", smpIndex);
        sample->setText(line);
    } else {
        target->setText("File:");
        recordAs->enable(true);
        fileName->show(true);
        fileName->setText(isUntitled(currentFileName) ? KwString(noFileName) : lastComponent(currentFileName));
    }
    // The file name and these controls share the same place on the panel, so one set is hidden
    // whenever the other is shown.
    for (kw_int32 id : {TextInstrument, TextSample, ButtonInstrumentPlus, ButtonInstrumentMinus, ButtonSamplePlus,
                        ButtonSampleMinus})
        container->getControlByID(id)->show(toSample);

    if (repaint)
        screen->paintControl(container, true);
}

// --- Renders -------------------------------------------------------------------------

void SectionHDRecorder::buildParameters(ModuleServices::WAVWriterParameters& p, std::vector<zp_ubyte>& muting,
                                        std::vector<zp_ubyte>& panning) const
{
    // Collects the settings for one render from the controls, the members and the player. The two
    // vectors belong to the caller and back the pointers in p, so they must stay alive and keep
    // their size until the render is over.
    PlayerController* controller = tracker.playerController;
    p.sampleRate = getSettingsFrequency();
    p.resamplerType = static_cast<zp_sint32>(ResamplerHelper::getResamplerType(resampler, getSettingsRamping()));
    p.playMode = controller->getPlayMode();
    p.playModeOptions = 0;
    // Each option is a bit of its own, so the enabled ones are joined with a bitwise or.
    for (PlayerController::PlayModeOptions o :
         {PlayerController::PlayModeOptionAllow8xx, PlayerController::PlayModeOptionAllowE8x,
          PlayerController::PlayModeOptionPTPitchLimit})
        if (controller->isPlayModeOptionEnabled(o))
            p.playModeOptions |= o;
    p.mixerShift = getSettingsMixerShift();
    p.mixerVolume = mixerVolume;
    p.fromOrder = fromOrder;
    p.toOrder = toOrder;

    const kw_int32 channels = static_cast<kw_int32>(tracker.moduleEditor->getModule()->header.channum);
    // Starts with no channel muted. At least one element is allocated, so that the pointer handed
    // on refers to real storage even for a module without channels.
    muting.assign(static_cast<size_t>(channels > 0 ? channels : 1), 0);
    // Muting in the tracker counts only when the box allows it. Channels beyond numPlayerChannels
    // stay audible, as the loop stops there.
    if (getSettingsAllowMuting() && tracker.muteChannels != nullptr)
        for (kw_int32 i = 0; i < channels && i < TrackerConfig::numPlayerChannels; i++)
            muting[i] = tracker.muteChannels[i] ? 1 : 0;
    p.muting = muting.data();

    // Unlike muting, panning covers all of the player's channels, however many the song uses.
    panning.assign(PlayerController::MaxChannels, 0);
    for (kw_int32 i = 0; i < PlayerController::MaxChannels; i++)
        panning[i] = controller->getPanning(static_cast<kw_uint8>(i));
    p.panning = panning.data();
    p.multiTrack = false;
}

KwString SectionHDRecorder::getRecordedMessage(zp_sint32 frames, zp_sint32 sampleRate, PlayerGeneric::RenderEnd end)
{
    // This also keeps a zero sample rate out of the division below.
    if (frames < 1 || sampleRate <= 0)
        return KwString("Recording failed.");
    // Fractions of a second are cut off: 5953500 frames at 44100 Hz are 135 seconds, shown as
    // 2:15. Minutes are not split into hours, so two hours read 120:00.
    const kw_int32 seconds = static_cast<kw_int32>(static_cast<float>(frames) / static_cast<float>(sampleRate));
    // A song that does not end is recorded up to where the render stops, and
    // the user is told why the file ends there.
    static_assert(PlayerGeneric::MaxRenderSeconds == 2 * 60 * 60, "the message names the render limit");
    const char* format = end == PlayerGeneric::RenderRepeatsForever ? "%i:%02i recorded: the song never ends"
                         : end == PlayerGeneric::RenderReachedLimit ? "%i:%02i recorded: no end in 2 hours"
                                                                    : "%i:%02i successfully recorded";
    char text[64];
    std::snprintf(text, sizeof text, format, seconds / 60, seconds % 60);
    return KwString(text);
}

// Renders to the given name without asking about a file that is already there; callers settle that
// first. The outcome, good or bad, is shown in a message box.
void SectionHDRecorder::exportWAVAsFileName(const KwString& fileName)
{
    ModuleServices::WAVWriterParameters parameters;
    std::vector<zp_ubyte> muting, panning;
    buildParameters(parameters, muting, panning);

    tracker.signalWaitState(true);
    FileRender render = {tracker.moduleEditor->getModuleServices(), &parameters, 0};
    const bool written = AtomicSave::save(fileName.getStrBuffer(), renderInto, &render);
    tracker.signalWaitState(false);
    // The save has put a new file under the name, so the known identity is renewed; with the old
    // one, the next Record would ask about the section's own file.
    if (written && fileName == currentFileName)
        currentFile = AtomicSave::identify(fileName.getStrBuffer());

    ModuleServices* services = tracker.moduleEditor->getModuleServices();
    // The same box reports success and failure. A failed save is passed as -1 frames, even if the
    // render itself delivered some, so that no recording is announced without its file.
    tracker.showMessageBox(MessageBoxError,
                           getRecordedMessage(written ? render.frames : -1, parameters.sampleRate,
                                              services->getLastRenderEnd()),
                           Tracker::MessageBoxOkay);
}

void SectionHDRecorder::exportWAVAsCurrentFileName(bool asked)
{
    // Another program may have written the file since, or one may have
    // come under the name.
    const AtomicSave::FileIdentity there = AtomicSave::identify(currentFileName.getStrBuffer());
    // Asks only when a regular file is there that is not the one last named or written. Recording
    // again over one's own take goes ahead without a question.
    if (!asked && there.regular && !there.sameFile(currentFile)) {
        showMessageBox(MessageBoxOverwrite, "Overwrite existing file?");
        // Nothing is rendered yet; Okay in the box comes back through ActionOkay with asked set to
        // true.
        return;
    }
    exportWAVAsFileName(currentFileName);
}

void SectionHDRecorder::exportWAVAs(const KwString& fileName)
{
    // With the internal browser the choice of name is left to that view, and the proposed fileName
    // is not used.
    if (tracker.useInternalDiskBrowser) {
        tracker.saveType(FileTypeSongWAV);
        return;
    }
    // The last render's TAKE.WAV is proposed as it is, not as a TAKE.wav
    // beside it.
    exportWAVWithPanel(lastComponent(fileName.withExtensionReplaced(".wav")));
}

void SectionHDRecorder::exportWAVWithPanel(const KwString& defaultFileName)
{
    KwString chosen;
    {
        // The inner block destroys the panel before the render starts and shows its own message
        // box. Cancelling returns with the current name unchanged.
        KwSavePanel panel(tracker.screen, "Export Song to WAV", defaultFileName);
        panel.addExtension("wav", "Uncompressed WAV");
        if (panel.runModal() != ModalResultOkay)
            return;
        chosen = panel.getFileName();
    }
    // The panel asked before a file there is replaced.
    setCurrentFileName(chosen);
    // Goes straight to the render, past the overwrite check. The name chosen stays set even if the
    // render fails, so Record can try it again.
    exportWAVAsFileName(currentFileName);
}

// Replaces mixerVolume with the level estimated for the present range and settings. The slider and
// the percentage follow when the caller runs update.
void SectionHDRecorder::getPeakLevel()
{
    ModuleServices::WAVWriterParameters parameters;
    std::vector<zp_ubyte> muting, panning;
    buildParameters(parameters, muting, panning);
    // The estimate renders at unity and suggests the volume itself.
    parameters.mixerVolume = 256;
    tracker.signalWaitState(true);
    mixerVolume = tracker.moduleEditor->getModuleServices()->estimateMixerVolume(parameters, nullptr);
    tracker.signalWaitState(false);
    tracker.screen->update();
}

// Renders into the slot chosen on the panel, then returns the editor to the sample that was
// current. Screen updates are paused in between, and one full repaint follows at the end.
void SectionHDRecorder::exportWAVAsSample()
{
    ModuleServices::WAVWriterParameters parameters;
    std::vector<zp_ubyte> muting, panning;
    buildParameters(parameters, muting, panning);
    KwScreen* screen = tracker.screen;
    ModuleEditor* document = tracker.moduleEditor;

    tracker.signalWaitState(true);
    const zp_sint32 length = document->getModuleServices()->estimateWaveLengthInSamples(parameters);
    // The indices must be valid before reloadSample uses them, as the module may have changed
    // since they were last shown.
    validate();
    // Noted before the target slot is loaded, so that the last reloadSample can go back to them.
    const kw_int32 instrument = document->currentInstrumentIndex;
    const kw_int32 sample = document->currentSampleIndex;
    screen->pauseUpdate(true);
    // The paste below goes into the sample the editor holds, so the target slot has to be loaded
    // first.
    document->reloadSample(insIndex, smpIndex);
    // A 16-bit mono render at the output rate becomes the slot's sample as
    // one undo step; without the memory for it nothing is rendered.
    SampleEditor* editor = document->getSampleEditor();
    SampleEditor::WorkSample* work =
        length > 0 ? editor->createWorkSample(static_cast<zp_uint32>(length), 16,
                                              static_cast<zp_uint32>(parameters.sampleRate))
                   : nullptr;
    if (work != nullptr) {
        // The buffer was allocated for exactly length samples, and the same number is passed on as
        // the limit of the render.
        document->getModuleServices()->exportToBuffer16Bit(parameters, reinterpret_cast<zp_sword*>(work->data),
                                                           static_cast<zp_uint32>(length), true);
        editor->pasteOther(*work);
        // The work sample still belongs to this method after the paste. Its data is released
        // through its module first, since deleting the object afterwards takes the pointer with
        // it.
        if (work->data != nullptr)
            work->module->freeSampleMem(work->data, true);
        delete work;
    }
    // If no instrument or sample was current, the negative index is replaced by the first one.
    document->reloadSample(instrument < 0 ? 0 : instrument, sample < 0 ? 0 : sample);
    // The sections showed the slot rendered into while it changed; they show
    // the current sample again.
    tracker.updateSampleEditorAndInstrumentSection(false);
    screen->pauseUpdate(false);
    screen->paint(true, false);
    tracker.signalWaitState(false);
}

void SectionHDRecorder::showResamplerMessageBox()
{
    // The previous box is released before the pointer is overwritten with the new one.
    KwDialogBase::release(messageBox);
    DialogListBox* dialog = new DialogListBox(tracker.screen, responder, DialogResampler, "Select Resampler", true);
    messageBox = dialog;
    KwListBox* list = dialog->getListBox();
    // Items are added in index order without gaps, so the selected row is the resampler's index,
    // which ActionOkay passes on to storeResampler.
    for (kw_uint32 i = 0; i < ResamplerHelper::getNumResamplers(); i++)
        list->addItem(ResamplerHelper::getResamplerName(i, false));
    list->setSelectedIndex(static_cast<kw_int32>(resampler), false, true);
    dialog->show(true);
}

// --- Events --------------------------------------------------------------------------

kw_int32 SectionHDRecorder::handleEvent(KwObject* sender, KwEvent* event)
{
    KwScreen* screen = tracker.screen;
    // Events without a sender or from the screen itself are dropped before the cast, which needs a
    // control.
    if (sender == nullptr || sender == screen)
        return 0;
    const kw_int32 id = static_cast<KwControl*>(sender)->getID();

    // The slider is the one control whose changes are copied to a member. Radio groups and check
    // boxes need nothing here, because their state is read when a render is prepared.
    if (event->getID() == evContentUpdated) {
        if (id == SliderMixerVolume) {
            mixerVolume = static_cast<kw_int32>(static_cast<KwSlider*>(sender)->getCurrentValue());
            update(true);
        }
        return 0;
    }
    if (event->getID() != evCommand && event->getID() != evCommandRepeat)
        return 0;
    // Set while a button is held down. The steppers go on counting then, whereas Exit, the record
    // buttons and Auto ignore it.
    const bool repeat = event->getID() == evCommandRepeat;

    switch (id) {
    case ButtonExit:
        if (!repeat)
            show(false);
        return 0;
    case ButtonResampler: showResamplerMessageBox(); return 0;
    case ButtonFromPlus:
        // The start stops at the end of the range, and the end below stops at the start, so
        // stepping cannot make the two cross.
        if (fromOrder < toOrder)
            fromOrder++;
        break;
    case ButtonFromMinus:
        if (fromOrder > 0)
            fromOrder--;
        break;
    case ButtonToPlus:
        if (toOrder < songLength() - 1)
            toOrder++;
        break;
    case ButtonToMinus:
        if (toOrder > fromOrder)
            toOrder--;
        break;
    case ButtonRecord:
        // Under a file panel that still runs (the second click of a double
        // click on its Ok) nothing is recorded.
        if (repeat || KwOpenPanel::isAnyRunning())
            return 0;
        // The target mode decides first. For a file, a name already chosen is used again, and
        // without one the module's own file name serves as the proposal.
        if (recorderMode == RecorderModeToSample)
            exportWAVAsSample();
        else if (!isUntitled(currentFileName))
            exportWAVAsCurrentFileName();
        else
            exportWAVAs(tracker.moduleEditor->getModuleFileNameFull(ModuleEditor::ModSaveTypeDefault));
        break;
    case ButtonRecordAs:
        if (repeat || KwOpenPanel::isAnyRunning())
            return 0;
        // update disables this button while a sample is the target, so the mode must be the file
        // mode here.
        KW_ASSERT(recorderMode == RecorderModeToFile);
        exportWAVAs(currentFileName);
        break;
    case ButtonTarget:
        recorderMode = recorderMode == RecorderModeToFile ? RecorderModeToSample : RecorderModeToFile;
        break;
    // The slot steppers do not check their limits; the update after the switch calls validate,
    // which takes a step too far back.
    case ButtonInstrumentPlus: insIndex++; break;
    case ButtonInstrumentMinus: insIndex--; break;
    case ButtonSamplePlus: smpIndex++; break;
    case ButtonSampleMinus: smpIndex--; break;
    case ButtonAuto:
        if (repeat)
            return 0;
        getPeakLevel();
        break;
    // Controls without a case leave the panel as it is and skip the repaint.
    default: return 0;
    }
    // The render's box is the modal control now; the panel repaints under it.
    update(true);
    return 0;
}
