// The waveform's context menu with its three sub-menus, the tool dialogs
// with their captions, ranges and defaults, the parameters each tool gets,
// and the remembered tool values with their text form.

#include "sample/SampleEditorControl.h"

#include "config/TrackerConfig.h"
#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "core/KwDictionary.h"
#include "core/KwScreen.h"
#include "sample/DialogEQ.h"
#include "sample/DialogResample.h"
#include "sample/SampleEditor.h"
#include "shell/dialogs/DialogGroupSelection.h"
#include "shell/dialogs/DialogWithValues.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

// Appends the same character n times; an n of zero or less gives an empty string. The character
// comes in as unsigned char so that codes above 0x7F can be written as plain hex and are cast to
// char in one place.
KwString repeated(unsigned char c, int n)
{
    KwString s;
    for (int i = 0; i < n; i++)
        s.append(static_cast<char>(c));
    return s;
}

// The lengths follow the widest labels: 12 is the 11 padded characters plus glyph of the sub-menu
// entries in the main menu, 15 is the length of "Swap byte order" in the advanced menu. A longer
// label needs a longer separator.
const KwString seperatorStringMed = repeated(0xC4, 12);
const KwString seperatorStringLarge = repeated(0xC4, 15);

// Copies the text and puts one raw character code behind it. In this code 0xEF ends dialog
// captions and the labels of sub-menu commands that open a dialog, while 0x10 ends the entries
// that lead to a sub-menu.
KwString withGlyph(const char* text, unsigned char glyph)
{
    KwString s(text);
    s.append(static_cast<char>(glyph));
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Remembered values

void SampleEditorControlLastValues::reset()
{
    newSampleSize = UnsetInt;
    boostSampleVolume = UnsetFloat;
    fadeSampleVolumeStart = UnsetFloat;
    fadeSampleVolumeEnd = UnsetFloat;
    DCOffset = UnsetFloat;
    silenceSize = UnsetInt;
    waveFormVolume = UnsetFloat;
    waveFormNumPeriods = UnsetFloat;
    // The EQ bands have flags instead of unset markers. While a flag is false, the 0.5 values
    // below are not handed to the dialog.
    hasEQ3BandValues = false;
    hasEQ10BandValues = false;
    for (float& v : EQ3BandValues)
        v = 0.5f;
    for (float& v : EQ10BandValues)
        v = 0.5f;
    resampleInterpolationType = UnsetInt;
    // A bool has no room for an unset marker, so true is both the initial state and what the
    // resample dialog is first given.
    adjustFtAndRelnote = true;
}

// The exact comparison works because -12345678 is below 2^24 in magnitude and so has an exact
// float form. The finite test is needed as well: NaN differs from everything, the marker included,
// and would otherwise pass as an entered value.
bool SampleEditorControlLastValues::isSet(float value)
{
    return value != UnsetFloat && std::isfinite(value);
}

namespace {

// Selects how a field's bytes are turned into the unsigned int that a dictionary entry holds, and
// back.
enum LastValueKinds
{
    KindInt,
    KindFloat,
    KindFlag
};

// Ties a dictionary key to a field by its byte offset, so one table drives both saving and
// restoring. The kind must match the field's real type, because it decides how many bytes are
// copied at that offset.
struct LastValueKey
{
    const char* name;
    LastValueKinds kind;
    size_t offset;
};

// A field missing here is neither saved nor restored; that holds for the EQ bands and their two
// flags, which last only as long as the object. A new persistent field needs a row, and renaming a
// key makes values stored under the old name be ignored.
const LastValueKey lastValueKeys[] = {
    {"newSampleSize", KindInt, offsetof(SampleEditorControlLastValues, newSampleSize)},
    {"boostSampleVolume", KindFloat, offsetof(SampleEditorControlLastValues, boostSampleVolume)},
    {"fadeSampleVolumeStart", KindFloat, offsetof(SampleEditorControlLastValues, fadeSampleVolumeStart)},
    {"fadeSampleVolumeEnd", KindFloat, offsetof(SampleEditorControlLastValues, fadeSampleVolumeEnd)},
    {"DCOffset", KindFloat, offsetof(SampleEditorControlLastValues, DCOffset)},
    {"silenceSize", KindInt, offsetof(SampleEditorControlLastValues, silenceSize)},
    {"waveFormVolume", KindFloat, offsetof(SampleEditorControlLastValues, waveFormVolume)},
    {"waveFormNumPeriods", KindFloat, offsetof(SampleEditorControlLastValues, waveFormNumPeriods)},
    {"resampleInterpolationType", KindInt, offsetof(SampleEditorControlLastValues, resampleInterpolationType)},
    {"adjustFtAndRelnote", KindFlag, offsetof(SampleEditorControlLastValues, adjustFtAndRelnote)},
};

} // namespace

// Unset fields are written too, as their markers, so a later restore brings them back as unset
// rather than as real entries.
KwDictionary* SampleEditorControlLastValues::convertToDictionary() const
{
    KwDictionary* dictionary = new KwDictionary();
    const unsigned char* base = reinterpret_cast<const unsigned char*>(this);
    for (const LastValueKey& key : lastValueKeys) {
        unsigned int value = 0;
        switch (key.kind) {
        case KindInt: {
            kw_int32 v;
            // memcpy reads the field through its offset without an aliasing or alignment problem.
            std::memcpy(&v, base + key.offset, sizeof(v));
            // Negative numbers wrap and come back through the reverse cast: the marker -12345678
            // is stored as 4282621618.
            value = static_cast<unsigned int>(v);
            break;
        }
        case KindFloat: {
            float v;
            std::memcpy(&v, base + key.offset, sizeof(v));
            // A plain cast would lose the fraction, turning 99.5 into 99, and is undefined for
            // negative floats such as a volume of -50. This conversion is paired with
            // convertIntToFloatNonLossy in the restore.
            value = KwDictionary::convertFloatToIntNonLossy(v);
            break;
        }
        case KindFlag: {
            bool v;
            std::memcpy(&v, base + key.offset, sizeof(v));
            value = v ? 1 : 0;
            break;
        }
        }
        dictionary->store(key.name, value);
    }
    return dictionary;
}

// Walks the dictionary's keys and looks each one up in the table. Keys the table doesn't know are
// skipped, and a field without a key keeps its current value, so call reset() first if old values
// must not survive. Values are taken over without a range check; the dialog code has to cope with
// odd ones.
void SampleEditorControlLastValues::restoreFromDictionary(KwDictionary& dictionary)
{
    unsigned char* base = reinterpret_cast<unsigned char*>(this);
    for (KwDictionaryKey* key = dictionary.getFirstKey(); key != nullptr; key = dictionary.getNextKey()) {
        for (const LastValueKey& known : lastValueKeys) {
            // Case is ignored, so a key that differs only in upper and lower case still finds its
            // field.
            if (strcasecmp(key->getKey().getStrBuffer(), known.name) != 0)
                continue;
            const unsigned int value = key->getIntValue();
            switch (known.kind) {
            case KindInt: {
                const kw_int32 v = static_cast<kw_int32>(value);
                std::memcpy(base + known.offset, &v, sizeof(v));
                break;
            }
            case KindFloat: {
                const float v = KwDictionary::convertIntToFloatNonLossy(value);
                std::memcpy(base + known.offset, &v, sizeof(v));
                break;
            }
            case KindFlag: {
                // Reduces the number to a real bool before the copy; raw integer bytes could leave
                // a bool that is neither true nor false.
                const bool v = value != 0;
                std::memcpy(base + known.offset, &v, sizeof(v));
                break;
            }
            }
            // Leaves the table search after the match and goes on to the next dictionary key; the
            // breaks inside the switch end only the switch.
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Menus

void SampleEditorControl::buildMenus()
{
    const KwColor& colour = TrackerConfig::colorThemeMain;
    // The sub-menus have to exist before the main menu's last three entries are added, since those
    // take their pointers. The control passes itself as listener to the four menus, so their
    // events arrive at handleEvent.
    editMenuControl = new KwContextMenu(MenuMainId, screen, this, KwPoint(0, 0), colour, true);
    subMenuAdvanced = new KwContextMenu(MenuAdvancedId, screen, this, KwPoint(0, 0), colour);
    subMenuPT = new KwContextMenu(MenuProtrackerId, screen, this, KwPoint(0, 0), colour);
    subMenuGenerators = new KwContextMenu(MenuGeneratorsId, screen, this, KwPoint(0, 0), colour);
    for (KwContextMenu* sub : {subMenuAdvanced, subMenuPT, subMenuGenerators})
        sub->setSubMenu(true);

    subMenuAdvanced->addEntry(withGlyph("Volume boost", 0xEF), MenuCommandIDVolumeBoost);
    subMenuAdvanced->addEntry(withGlyph("Volume fade", 0xEF), MenuCommandIDVolumeFade);
    subMenuAdvanced->addEntry("Normalize", MenuCommandIDNormalize);
    // Separators carry the id -1, which is no command; executeMenuCommand would ignore it.
    subMenuAdvanced->addEntry(seperatorStringLarge, -1);
    subMenuAdvanced->addEntry("Backwards", MenuCommandIDReverse);
    subMenuAdvanced->addEntry("Cross-fade", MenuCommandIDXFade);
    subMenuAdvanced->addEntry(seperatorStringLarge, -1);
    subMenuAdvanced->addEntry("Change sign", MenuCommandIDChangeSign);
    subMenuAdvanced->addEntry("Swap byte order", MenuCommandIDSwapByteOrder);
    subMenuAdvanced->addEntry(seperatorStringLarge, -1);
    subMenuAdvanced->addEntry("DC normalize", MenuCommandIDDCNormalize);
    subMenuAdvanced->addEntry(withGlyph("DC offset", 0xEF), MenuCommandIDDCOffset);
    subMenuAdvanced->addEntry(seperatorStringLarge, -1);
    subMenuAdvanced->addEntry("Smooth (rect.)", MenuCommandIDRectangularSmooth);
    subMenuAdvanced->addEntry("Smooth (tri.)", MenuCommandIDTriangularSmooth);
    subMenuAdvanced->addEntry(withGlyph("3 Band EQ", 0xEF), MenuCommandIDEQ3Band);
    subMenuAdvanced->addEntry(withGlyph("10 Band EQ", 0xEF), MenuCommandIDEQ10Band);
    subMenuAdvanced->addEntry(seperatorStringLarge, -1);
    subMenuAdvanced->addEntry(withGlyph("Resample", 0xEF), MenuCommandIDResample);

    subMenuPT->addEntry("Boost", MenuCommandIDPTBoost);

    subMenuGenerators->addEntry(withGlyph("Noise", 0xEF), MenuCommandIDGenerateNoise);
    subMenuGenerators->addEntry(withGlyph("Sine", 0xEF), MenuCommandIDGenerateSine);
    subMenuGenerators->addEntry(withGlyph("Square", 0xEF), MenuCommandIDGenerateSquare);
    subMenuGenerators->addEntry(withGlyph("Triangle", 0xEF), MenuCommandIDGenerateTriangle);
    subMenuGenerators->addEntry(withGlyph("Sawtooth", 0xEF), MenuCommandIDGenerateSawtooth);
    subMenuGenerators->addEntry(withGlyph("Silence", 0xEF), MenuCommandIDGenerateSilence);

    editMenuControl->addEntry("New", MenuCommandIDNew);
    editMenuControl->addEntry(seperatorStringMed, -1);
    editMenuControl->addEntry("Undo", MenuCommandIDUndo);
    editMenuControl->addEntry("Redo", MenuCommandIDRedo);
    editMenuControl->addEntry(seperatorStringMed, -1);
    editMenuControl->addEntry("Cut", MenuCommandIDCut);
    editMenuControl->addEntry("Copy", MenuCommandIDCopy);
    editMenuControl->addEntry("Paste", MenuCommandIDPaste);
    editMenuControl->addEntry("Mix-Paste", MenuCommandIDMixPaste);
    editMenuControl->addEntry("Crop", MenuCommandIDCrop);
    editMenuControl->addEntry("Range all", MenuCommandIDSelectAll);
    editMenuControl->addEntry(seperatorStringMed, -1);
    // The labels are padded to 11 characters so that the glyph is the twelfth in each of them. The
    // three entries share MenuCommandIDSubMenu, which executeMenuCommand does not act on; what
    // tells them apart is the menu pointer.
    editMenuControl->addEntry(withGlyph("Advanced   ", 0x10), MenuCommandIDSubMenu, subMenuAdvanced);
    editMenuControl->addEntry(withGlyph("Protracker ", 0x10), MenuCommandIDSubMenu, subMenuPT);
    editMenuControl->addEntry(withGlyph("Generators ", 0x10), MenuCommandIDSubMenu, subMenuGenerators);
}

// Brings the enabled state of the entries up to date and then opens the menu. The states are
// worked out only here, at opening time, and executeMenuCommand does not check them again. With
// translate set, a point beyond the right or lower edge of the waveform opens nothing.
void SampleEditorControl::invokeContextMenu(const KwPoint& point, bool translate)
{
    if (translate) {
        // The translated copy serves the bounds test only; the menu itself is placed at the
        // untranslated point.
        KwPoint p = point;
        translateCoordinates(p);
        if (p.x > visibleWidth || p.y > visibleHeight)
            return;
    }
    editMenuControl->setLocation(point);

    // No editor counts as empty. The cross-fade condition further down relies on this: it
    // dereferences sampleEditor only after !empty has shown that there is one.
    const bool empty = sampleEditor == nullptr || sampleEditor->isEmptySample();
    const bool sixteen = sampleEditor != nullptr && sampleEditor->is16Bit();
    auto set = [](KwContextMenu* menu, kw_int32 id, bool enabled) {
        menu->getMenu()->setState(id, enabled ? 0 : KwMenu::StateDisabled);
    };
    // Plain paste leaves the decision to canPaste(), while mix-paste needs both a filled clipboard
    // and an existing sample to mix into. "New" is not touched here and stays as it was built.
    KwContextMenu* m = editMenuControl;
    set(m, MenuCommandIDUndo, sampleEditor != nullptr && sampleEditor->canUndo());
    set(m, MenuCommandIDRedo, sampleEditor != nullptr && sampleEditor->canRedo());
    set(m, MenuCommandIDPaste, sampleEditor != nullptr && sampleEditor->canPaste());
    set(m, MenuCommandIDMixPaste, !SampleEditor::getClipBoard()->isEmpty() && !empty);
    for (kw_int32 id : {MenuCommandIDCut, MenuCommandIDCopy, MenuCommandIDCrop})
        set(m, id, hasValidSelection());
    set(m, MenuCommandIDSelectAll, !empty);

    // Cross-fade and byte swapping are left out of this list because they need more than a
    // non-empty sample: the first a suitable selection and a loop type other than 0, the second
    // 16-bit data.
    for (kw_int32 id : {MenuCommandIDVolumeBoost, MenuCommandIDVolumeFade, MenuCommandIDNormalize,
                        MenuCommandIDReverse, MenuCommandIDChangeSign, MenuCommandIDDCNormalize,
                        MenuCommandIDDCOffset, MenuCommandIDRectangularSmooth, MenuCommandIDTriangularSmooth,
                        MenuCommandIDEQ3Band, MenuCommandIDEQ10Band, MenuCommandIDResample})
        set(subMenuAdvanced, id, !empty);
    set(subMenuAdvanced, MenuCommandIDXFade,
        !empty && sampleEditor->isValidxFadeSelection() && sampleEditor->getLoopType() != 0);
    set(subMenuAdvanced, MenuCommandIDSwapByteOrder, !empty && sixteen);
    set(subMenuPT, MenuCommandIDPTBoost, !empty);
    // The generators are disabled on an empty sample, silence included, so a sample has to be
    // created or loaded before they can be used.
    for (kw_int32 id : {MenuCommandIDGenerateNoise, MenuCommandIDGenerateSine, MenuCommandIDGenerateSquare,
                        MenuCommandIDGenerateTriangle, MenuCommandIDGenerateSawtooth, MenuCommandIDGenerateSilence})
        set(subMenuGenerators, id, !empty);

    // The menu goes to the screen last, when the states of its entries and those of the sub-menus
    // are settled.
    screen->setContextMenuControl(editMenuControl, true);
}

// Commands without parameters call the editor at once. The others only open their dialog here; the
// edit follows when the dialog is confirmed, through ActionOkay and invokeTool. Without an editor
// nothing happens, not even for "New".
void SampleEditorControl::executeMenuCommand(kw_int32 commandId)
{
    if (sampleEditor == nullptr)
        return;
    SampleEditor& e = *sampleEditor;
    typedef ToolHandlerResponder T;
    switch (commandId) {
    case MenuCommandIDNew: invokeToolParameterDialog(T::ToolTypeNewSample); break;
    case MenuCommandIDUndo: e.undo(); break;
    case MenuCommandIDRedo: e.redo(); break;
    case MenuCommandIDCut: e.cut(); break;
    case MenuCommandIDCopy: e.copy(); break;
    case MenuCommandIDPaste: e.paste(); break;
    case MenuCommandIDMixPaste: e.mixPasteSample(); break;
    case MenuCommandIDCrop: e.cropSample(); break;
    // Selecting is a matter of the view, not an edit, so it goes to the control itself; true asks
    // for the listener to be notified.
    case MenuCommandIDSelectAll: rangeAll(true); break;
    case MenuCommandIDVolumeBoost: invokeToolParameterDialog(T::ToolTypeVolume); break;
    case MenuCommandIDVolumeFade: invokeToolParameterDialog(T::ToolTypeFade); break;
    // The tools called directly from this switch take no settings, hence the null parameters.
    case MenuCommandIDNormalize: e.tool_normalizeSample(nullptr); break;
    case MenuCommandIDReverse: e.tool_reverseSample(nullptr); break;
    case MenuCommandIDXFade: e.tool_xFadeSample(nullptr); break;
    case MenuCommandIDChangeSign: e.tool_changeSignSample(nullptr); break;
    case MenuCommandIDSwapByteOrder: e.tool_swapByteOrderSample(nullptr); break;
    case MenuCommandIDDCNormalize: e.tool_DCNormalizeSample(nullptr); break;
    case MenuCommandIDDCOffset: invokeToolParameterDialog(T::ToolTypeDCOffset); break;
    case MenuCommandIDRectangularSmooth: e.tool_rectangularSmoothSample(nullptr); break;
    case MenuCommandIDTriangularSmooth: e.tool_triangularSmoothSample(nullptr); break;
    case MenuCommandIDEQ3Band: invokeToolParameterDialog(T::ToolTypeEQ3Band); break;
    case MenuCommandIDEQ10Band: invokeToolParameterDialog(T::ToolTypeEQ10Band); break;
    case MenuCommandIDResample: invokeToolParameterDialog(T::ToolTypeResample); break;
    case MenuCommandIDPTBoost: e.tool_PTboostSample(nullptr); break;
    case MenuCommandIDGenerateNoise: invokeToolParameterDialog(T::ToolTypeGenerateNoise); break;
    case MenuCommandIDGenerateSine: invokeToolParameterDialog(T::ToolTypeGenerateSine); break;
    case MenuCommandIDGenerateSquare: invokeToolParameterDialog(T::ToolTypeGenerateSquare); break;
    case MenuCommandIDGenerateTriangle: invokeToolParameterDialog(T::ToolTypeGenerateTriangle); break;
    case MenuCommandIDGenerateSawtooth: invokeToolParameterDialog(T::ToolTypeGenerateSawtooth); break;
    case MenuCommandIDGenerateSilence: invokeToolParameterDialog(T::ToolTypeGenerateSilence); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Tool dialogs

namespace {

// Creates a dialog with one or two value fields and the common tool dialog id, but does not show
// it. The caller sets captions, ranges and values and stores it in toolDialog, from where it is
// later released.
DialogWithValues* valueDialog(KwScreen* screen, DialogResponder* responder, const char* caption, bool two)
{
    return new DialogWithValues(screen, responder, SampleEditorControl::ToolDialogId, withGlyph(caption, 0xEF),
                                two ? DialogWithValues::ValueStyleTwoValues : DialogWithValues::ValueStyleOneValue);
}

// Limits the value to the given range, so a remembered 2000 periods becomes 1000 when the range is
// 0 to 1000. NaN would slip through both comparisons; callers filter it out beforehand with
// orDefault.
void setValueTwo(DialogWithValues* d, float value, float minimum, float maximum)
{
    d->setValueTwo(value < minimum ? minimum : (value > maximum ? maximum : value));
    d->updateListBoxes();
}

// Falls back for the unset marker and also for NaN or infinity, which a restored dictionary may
// have brought in.
float orDefault(float value, float fallback)
{
    return SampleEditorControlLastValues::isSet(value) ? value : fallback;
}

} // namespace

// Replaces the current tool dialog with one for the given tool, filled from the remembered values,
// and shows it. The dialog stays in toolDialog after it is answered, because invokeTool reads the
// input from it; it is released here when the next one is requested.
void SampleEditorControl::invokeToolParameterDialog(SampleToolTypes type)
{
    if (toolDialog != nullptr) {
        // The dialog may be the one whose handler is running.
        KwDialogBase::release(toolDialog);
        // Cleared at once because an unknown type returns below without creating a dialog, and the
        // pointer must not keep referring to the released one. invokeTool then sees null and
        // refuses.
        toolDialog = nullptr;
    }
    // The type must belong to the dialog created below: on confirmation invokeTool uses it to
    // choose the class it casts toolDialog to.
    toolHandlerResponder->setSampleToolType(type);
    ToolHandlerResponder* r = toolHandlerResponder;
    const SampleEditorControlLastValues& v = lastValues;
    typedef ToolHandlerResponder T;
    switch (type) {
    case T::ToolTypeNewSample:
    case T::ToolTypeGenerateSilence: {
        const bool isNew = type == T::ToolTypeNewSample;
        DialogWithValues* d = valueDialog(screen, r, isNew ? "Create new sample" : "Insert silence", false);
        d->setValueOneCaption("Enter size in samples:");
        d->setValueOneRange(3, 10485759, 0);
        // The two tools share a dialog layout but remember their sizes separately, so a silence of
        // 500 samples does not become the proposal for a new sample.
        const kw_int32 size = isNew ? v.newSampleSize : v.silenceSize;
        // The upper limit of 10485759 is below 2^24, so sizes in the range pass through float
        // without rounding.
        d->setValueOne(SampleEditorControlLastValues::isSet(size) ? static_cast<float>(size) : 100.0f);
        toolDialog = d;
        break;
    }
    case T::ToolTypeVolume: {
        DialogWithValues* d = valueDialog(screen, r, "Boost sample volume", false);
        d->setValueOneCaption("Enter new volume in percent:");
        d->setValueOneRange(-10000.0f, 10000.0f, 2);
        // Values are kept and shown in percent; invokeTool divides by 100, so the default 100
        // becomes the factor 1.0.
        d->setValueOne(orDefault(v.boostSampleVolume, 100.0f));
        toolDialog = d;
        break;
    }
    case T::ToolTypeFade: {
        DialogWithValues* d = valueDialog(screen, r, "Fade sample", true);
        d->setValueOneCaption("Enter start volume in percent:");
        d->setValueTwoCaption("Enter end volume in percent:");
        d->setValueOneRange(-10000.0f, 10000.0f, 2);
        d->setValueTwoRange(-10000.0f, 10000.0f, 2);
        d->setValueOne(orDefault(v.fadeSampleVolumeStart, 100.0f));
        setValueTwo(d, orDefault(v.fadeSampleVolumeEnd, 100.0f), -10000.0f, 10000.0f);
        toolDialog = d;
        break;
    }
    case T::ToolTypeDCOffset: {
        DialogWithValues* d = valueDialog(screen, r, "DC offset", false);
        d->setValueOneCaption("Enter offset in percent [-100..100]");
        d->setValueOneRange(-100.0f, 100.0f, 2);
        d->setValueOne(orDefault(v.DCOffset, 0.0f));
        toolDialog = d;
        break;
    }
    case T::ToolTypeGenerateSine:
    case T::ToolTypeGenerateSquare:
    case T::ToolTypeGenerateTriangle:
    case T::ToolTypeGenerateSawtooth: {
        // The four waveforms share caption, layout and remembered values. Only the tool type held
        // by the responder decides which one is generated.
        DialogWithValues* d = valueDialog(screen, r, "Generate waveform", true);
        d->setValueOneCaption("Volume in percent:");
        d->setValueTwoCaption("Number of periods:");
        d->setValueOneRange(-1000.0f, 1000.0f, 2);
        d->setValueTwoRange(0.0f, 1000.0f, 1);
        d->setValueOne(orDefault(v.waveFormVolume, 100.0f));
        setValueTwo(d, orDefault(v.waveFormNumPeriods, 1.0f), 0.0f, 1000.0f);
        toolDialog = d;
        break;
    }
    case T::ToolTypeGenerateNoise: {
        // invokeTool hands the dialog's selection number unchanged to tool_generateNoise, so the
        // order of these choices has to agree with the numbering the editor expects.
        KwSimpleVector<KwString> choices(3, true);
        choices.add(new KwString("White"));
        choices.add(new KwString("Pink"));
        choices.add(new KwString("Brown"));
        toolDialog = new DialogGroupSelection(screen, r, ToolDialogId, withGlyph("Select noise type", 0xEF), choices);
        break;
    }
    case T::ToolTypeEQ3Band:
    case T::ToolTypeEQ10Band: {
        const bool three = type == T::ToolTypeEQ3Band;
        DialogEQ* d = new DialogEQ(screen, r, ToolDialogId, three ? DialogEQ::EQ3Bands : DialogEQ::EQ10Bands);
        // The bands are preset only after an EQ of the same size has been confirmed once; until
        // then the dialog keeps its own starting values. The two sizes are remembered
        // independently.
        if (three && v.hasEQ3BandValues)
            for (kw_uint32 i = 0; i < 3; i++)
                d->setBandParam(i, v.EQ3BandValues[i]);
        if (!three && v.hasEQ10BandValues)
            for (kw_uint32 i = 0; i < 10; i++)
                d->setBandParam(i, v.EQ10BandValues[i]);
        toolDialog = d;
        break;
    }
    case T::ToolTypeResample: {
        DialogResample* d = new DialogResample(screen, r, ToolDialogId);
        // The presets come from the current sample, so without one the dialog opens with its own
        // values.
        if (sampleEditor != nullptr && sampleEditor->getSample() != nullptr) {
            const kw_int32 interpolation = v.resampleInterpolationType;
            // The number may come from a restored dictionary, and a negative one would turn into a
            // huge unsigned value in the cast. Anything outside 0 to 9 leaves the dialog's own
            // choice in place.
            if (SampleEditorControlLastValues::isSet(interpolation) && interpolation >= 0 && interpolation <= 9)
                d->setInterpolationType(static_cast<kw_uint32>(interpolation));
            d->setAdjustFtAndRelnote(v.adjustFtAndRelnote);
            d->setRelNote(sampleEditor->getRelNoteNum());
            d->setFineTune(sampleEditor->getFinetune());
            d->setSize(sampleEditor->getSample()->samplen);
        }
        toolDialog = d;
        break;
    }
    // Leaves before show(), as toolDialog is null at this point.
    default: return;
    }
    toolDialog->show(true);
}

// Reads the confirmed dialog, remembers its input and runs the tool. The type must be the one the
// dialog was opened for, since the casts are not checked at run time. False means that editor,
// sample or dialog is missing; true does not say that the sample changed, because an unknown type
// and an unchanged resample also return it.
bool SampleEditorControl::invokeTool(SampleToolTypes type)
{
    if (sampleEditor == nullptr || sampleEditor->getSample() == nullptr || toolDialog == nullptr)
        return false;
    SampleEditor& e = *sampleEditor;
    SampleEditorControlLastValues& v = lastValues;
    typedef ToolHandlerResponder T;
    // Stays null for the noise, EQ and resample tools, whose cases cast toolDialog to their own
    // class and do not touch this pointer.
    DialogWithValues* values = nullptr;
    switch (type) {
    case T::ToolTypeNewSample:
    case T::ToolTypeVolume:
    case T::ToolTypeFade:
    case T::ToolTypeDCOffset:
    case T::ToolTypeGenerateSilence:
    case T::ToolTypeGenerateSine:
    case T::ToolTypeGenerateSquare:
    case T::ToolTypeGenerateTriangle:
    case T::ToolTypeGenerateSawtooth: values = static_cast<DialogWithValues*>(toolDialog); break;
    default: break;
    }

    switch (type) {
    case T::ToolTypeNewSample: {
        // The input is stored before the tool runs, so it is proposed again next time whatever the
        // tool makes of it. The cast drops any fraction.
        v.newSampleSize = static_cast<kw_int32>(values->getValueOne());
        FilterParameters p(2);
        p.setInt(0, v.newSampleSize);
        // The new sample takes over the bit width of the current one.
        p.setInt(1, e.is16Bit() ? 16 : 8);
        e.tool_newSample(&p);
        break;
    }
    case T::ToolTypeVolume: {
        v.boostSampleVolume = values->getValueOne();
        // A boost is a fade with equal ends: tool_scaleSample gets the same factor for start and
        // end, so 150 percent is passed as 1.5 and 1.5.
        FilterParameters p(2);
        p.setFloat(0, values->getValueOne() / 100.0f);
        p.setFloat(1, values->getValueOne() / 100.0f);
        e.tool_scaleSample(&p);
        break;
    }
    case T::ToolTypeFade: {
        v.fadeSampleVolumeStart = values->getValueOne();
        v.fadeSampleVolumeEnd = values->getValueTwo();
        // Start and end go in this order. A fade from 100 to 0 percent is passed as 1.0 and 0.0;
        // negative percentages give negative factors.
        FilterParameters p(2);
        p.setFloat(0, values->getValueOne() / 100.0f);
        p.setFloat(1, values->getValueTwo() / 100.0f);
        e.tool_scaleSample(&p);
        break;
    }
    case T::ToolTypeDCOffset: {
        v.DCOffset = values->getValueOne();
        FilterParameters p(1);
        // The dialog's range of -100 to 100 percent becomes -1.0 to 1.0.
        p.setFloat(0, values->getValueOne() / 100.0f);
        e.tool_DCOffsetSample(&p);
        break;
    }
    case T::ToolTypeGenerateSilence: {
        v.silenceSize = static_cast<kw_int32>(values->getValueOne());
        FilterParameters p(1);
        p.setInt(0, v.silenceSize);
        e.tool_generateSilence(&p);
        break;
    }
    case T::ToolTypeGenerateNoise: {
        FilterParameters p(1);
        p.setInt(0, static_cast<DialogGroupSelection*>(toolDialog)->getSelection());
        e.tool_generateNoise(&p);
        break;
    }
    case T::ToolTypeGenerateSine:
    case T::ToolTypeGenerateSquare:
    case T::ToolTypeGenerateTriangle:
    case T::ToolTypeGenerateSawtooth: {
        v.waveFormVolume = values->getValueOne();
        v.waveFormNumPeriods = values->getValueTwo();
        // Only the volume is a percentage; the number of periods is passed as entered. 80 percent
        // with 4 periods gives 0.8 and 4.0. The four generators take the same two parameters in
        // the same order.
        FilterParameters p(2);
        p.setFloat(0, values->getValueOne() / 100.0f);
        p.setFloat(1, values->getValueTwo());
        if (type == T::ToolTypeGenerateSine)
            e.tool_generateSine(&p);
        else if (type == T::ToolTypeGenerateSquare)
            e.tool_generateSquare(&p);
        else if (type == T::ToolTypeGenerateTriangle)
            e.tool_generateTriangle(&p);
        else
            e.tool_generateSawtooth(&p);
        break;
    }
    case T::ToolTypeEQ3Band:
    case T::ToolTypeEQ10Band: {
        DialogEQ* d = static_cast<DialogEQ*>(toolDialog);
        // The band count comes from the dialog and not from the type. It sizes the parameters and
        // picks the array to remember them in; a count other than 3 goes to the ten-value array,
        // so it must not exceed 10.
        const kw_uint32 n = d->getNumBands();
        FilterParameters p(static_cast<kw_int32>(n));
        for (kw_uint32 i = 0; i < n; i++) {
            const float band = d->getBandParam(i);
            p.setFloat(static_cast<kw_int32>(i), band);
            if (n == 3)
                v.EQ3BandValues[i] = band;
            else
                v.EQ10BandValues[i] = band;
        }
        // Set only after the bands have been copied; from now on the next dialog of this size
        // starts with them.
        if (n == 3)
            v.hasEQ3BandValues = true;
        else
            v.hasEQ10BandValues = true;
        e.tool_eqSample(&p);
        break;
    }
    case T::ToolTypeResample: {
        DialogResample* d = static_cast<DialogResample*>(toolDialog);
        // Both settings are remembered before the check below, so they are kept even when no
        // resampling takes place.
        v.resampleInterpolationType = static_cast<kw_int32>(d->getInterpolationType());
        v.adjustFtAndRelnote = d->getAdjustFtAndRelnote();
        // Ok on the values the dialog was opened with changes nothing (the
        // dialog's note range is narrower than a sample's).
        if (d->isUnchangedFromPreset())
            break;
        // The order is target C4 speed as a float, then interpolation type, then the adjust flag
        // as 0 or 1. The new length is not passed on.
        FilterParameters p(3);
        p.setFloat(0, d->getC4Speed());
        p.setInt(1, static_cast<kw_int32>(d->getInterpolationType()));
        p.setInt(2, d->getAdjustFtAndRelnote() ? 1 : 0);
        e.tool_resampleSample(&p);
        break;
    }
    default: break;
    }
    return true;
}

// Called while the confirmed dialog still exists, so invokeTool can read its fields. The tool's
// result is dropped and 0 returned in any case.
kw_int32 SampleEditorControl::ToolHandlerResponder::ActionOkay(KwObject*)
{
    sampleEditorControl.invokeTool(toolType);
    return 0;
}

// Neither the sample nor the remembered values change, as those are written only in invokeTool.
// The dialog object remains in toolDialog until the next one is opened.
kw_int32 SampleEditorControl::ToolHandlerResponder::ActionCancel(KwObject*)
{
    return 0;
}
