/*
 * Keeps relative note, finetune and C-4 rate in step and derives the new length from them. A
 * change of note or finetune goes through toC4Speed, a change of rate through fromC4Speed; refresh
 * then recomputes the length, rewrites the fields and repaints. The owner calls setRelNote and
 * setFineTune once each before setSize, because the second of these calls fixes the source rate
 * that calcSize divides by. Buttons, typed text and Tab all arrive in handleEvent, which passes
 * everything except Tab on to the base class.
 */
#include "sample/DialogResample.h"

#include "controls/KwButton.h"
#include "controls/KwCheckBox.h"
#include "controls/KwListBox.h"
#include "controls/KwSeperator.h"
#include "controls/KwStaticText.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "fonts/KwFont.h"
#include "module/XModule.h"
#include "playback/ResamplerHelper.h"
#include "sample/SampleEditorResampler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const kw_int32 dialogWidth = 290;
const kw_int32 dialogHeight = 193;
const kw_int32 buttonOffset = 41;
// One character for each of the 15 keys built in the constructor's loop; the two must be changed
// together.
const char keypadCaptions[] = "1234567890+-.<>";

} // namespace

DialogResample::DialogResample(KwScreen* s, DialogResponder* r, kw_int32 id)
    : adjustCheckBox(nullptr),
      currentListBox(0),
      relNote(0),
      fineTune(0),
      sourceSize(0),
      newSize(0),
      setterCount(0),
      c4Speed(0.0f),
      sourceC4Speed(0.0f),
      resamplerHelper(new ResamplerHelper()),
      interpolationType(1),
      adjustFtAndRelnote(true),
      presetTaken(false),
      presetRelNote(0),
      presetFineTune(0),
      presetC4Speed(0.0f)
{
    initDialog(s, r, id, "Resample\xef", dialogWidth, dialogHeight, buttonOffset, "Ok", "Cancel");
    keyToSwallow = -1;
    KwMessageBoxContainer* frame = messageBoxContainer;
    const kw_int32 fx = frame->getLocation().x;
    const kw_int32 fy = frame->getLocation().y;
    const kw_int32 fw = frame->getSize().width;
    const kw_int32 fh = frame->getSize().height;
    KwControl* heading = frame->getControlByID(1);
    const kw_int32 t = heading != nullptr ? heading->getLocation().y : fy + 28;
    const kw_int32 x = fx + fw / 2 - 113;

    auto label = [&](const char* text, kw_int32 ly) {
        frame->addControl(new KwStaticText(0, s, this, KwPoint(x, ly), text, true));
    };
    auto button = [&](kw_int32 bid, const char* text, kw_int32 bx, kw_int32 by, kw_int32 bw) {
        KwButton* b = new KwButton(bid, s, this, KwPoint(bx, by), KwSize(bw, 11), true, true, true);
        b->setText(text);
        frame->addControl(b);
        return b;
    };
    // The place of one field: its list ID, its y offset from the heading, and its x offset and
    // width.
    struct Row
    {
        const char* caption;
        kw_int32 list, dy, listX, listWidth;
    };
    // This order is also the Tab order, since listBoxes is filled from it and currentListBox
    // indexes that array.
    const Row rows[3] = {{"Relative note", ListRelNote, 16, 136, 56},
                         {"Fine tune", ListFineTune, 32, 136, 56},
                         {"C4 speed (Hz)", ListC4Speed, 48, 112, 80}};
    for (kw_int32 i = 0; i < 3; i++) {
        const Row& row = rows[i];
        label(row.caption, t + row.dy + 2);
        KwListBox* list = new KwListBox(row.list, s, this, KwPoint(x + row.listX, t + row.dy),
                                        KwSize(row.listWidth, 12), true, true, false, false);
        list->setFrameColor(frame->getColor());
        list->setMaxEditLength(8);
        list->setShowSelection(false);
        // A click into a field edits it, as Tab does.
        list->setSingleClickEdit(true);
        frame->addControl(list);
        listBoxes[i] = list;
        // The button IDs follow from the list's own: list 100 has plus at 101 and minus at 102,
        // and the enum must keep to that.
        button(row.list + 1, "+", x + 194, t + row.dy, 16);
        button(row.list + 2, "-", x + 211, t + row.dy, 16);
    }
    label("New size:", t + 66);
    // The text is a placeholder of eight characters, the number of hex digits updateListBoxes
    // writes over it before the dialog is shown.
    frame->addControl(new KwStaticText(TextNewSize, s, nullptr, KwPoint(x + 144, t + 66), "XXXXXXXX", false));
    label("Interpolation:", t + 82);
    // The caption stays empty until updateListBoxes fills in the resampler's name. Without a
    // border and in the frame's colour, the button looks like plain text, yet a click steps to the
    // next resampler.
    KwButton* interpolation = button(ButtonInterpolation, "", x + 120, t + 80, 107);
    interpolation->setBorder(false);
    interpolation->setColor(frame->getColor());
    interpolation->setTextColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
    label("Adjust Ft/Rel.Note:", t + 98);
    adjustCheckBox = new KwCheckBox(CheckBoxAdjust, s, this, KwPoint(x + 168, t + 97), adjustFtAndRelnote);
    frame->addControl(adjustCheckBox);

    frame->addControl(
        new KwSeperator(0, s, KwPoint(fx + 3, fy + fh - 20), static_cast<kw_uint32>(fw - 6), frame->getColor(), true));
    // In a frame 290 wide, w is 240 / 15 = 16. Each key is drawn one pixel wider than this, so
    // neighbours share an edge.
    const kw_int32 w = (fw - 50) / 15;
    for (kw_int32 k = 0; k < 15; k++) {
        const char text[2] = {keypadCaptions[k], '\0'};
        // The keypad IDs have no case in handleEvent, so their commands go on to the base class.
        KwButton* key = new KwButton(KeypadFirst + k, s, this, KwPoint(fx + 4 + k * w, fy + fh - 17),
                                     KwSize(w + 1, 13), true, true, true);
        key->setText(text);
        frame->addControl(key);
    }
    const kw_int32 deleteX = fx + 4 + 15 * w;
    KwButton* del = new KwButton(KeypadFirst + 15, s, this, KwPoint(deleteX, fy + fh - 17), KwSize(20, 13), true,
                                 true, true);
    del->setFont(KwFont::getFont(KwFont::FONT_TINY));
    del->setText("Del");
    frame->addControl(del);
    KwButton* back = new KwButton(KeypadFirst + 16, s, this, KwPoint(deleteX + 19, fy + fh - 17), KwSize(23, 13),
                                  true, true, true);
    back->setFont(KwFont::getFont(KwFont::FONT_TINY));
    back->setText("Back");
    frame->addControl(back);

    relNote = fineTune = 0;
    c4Speed = 0.0f;
    currentListBox = 0;
}

DialogResample::~DialogResample()
{
    delete resamplerHelper;
}

float DialogResample::rateOf(kw_int32 note, kw_int32 fine)
{
    return getc4spd(note, fine);
}

// Gives null when the control is missing or is not a list box, so the cast is made only on a
// matching type.
KwListBox* DialogResample::listBox(kw_int32 id) const
{
    KwControl* c = messageBoxContainer != nullptr ? messageBoxContainer->getControlByID(id) : nullptr;
    return c != nullptr && c->isListBox() ? static_cast<KwListBox*>(c) : nullptr;
}

// Brings the three numbers into range: note -48 to 48, finetune -128 to 127, rate 0 to MaxC4Speed.
// The conversions call it before and after their work, so stepping or typing past a limit ends at
// that limit.
void DialogResample::validate()
{
    relNote = relNote < -48 ? -48 : (relNote > 48 ? 48 : relNote);
    fineTune = fineTune < -128 ? -128 : (fineTune > 127 ? 127 : fineTune);
    // Negated so that NaN, for which every comparison is false, also becomes 0.
    if (!(c4Speed >= 0.0f))
        c4Speed = 0.0f;
    if (c4Speed > MaxC4Speed)
        c4Speed = MaxC4Speed;
}

void DialogResample::toC4Speed()
{
    validate();
    c4Speed = rateOf(relNote, fineTune);
    validate();
}

// The rate is cut to whole Hz for the lookup, so 8363.75 is looked up as 8363, but c4Speed itself
// keeps the fraction. It may therefore differ from the rate that the note and finetune found here
// stand for.
void DialogResample::fromC4Speed()
{
    validate();
    signed char ft = 0, rn = 0;
    XModule::convertc4spd(static_cast<kw_uint32>(c4Speed), &ft, &rn);
    fineTune = ft;
    relNote = rn;
    validate();
}

void DialogResample::calcSize()
{
    // The length follows the rate of the note and finetune, not c4Speed, so a typed rate counts
    // only as far as those two express it.
    const float rate = rateOf(relNote, fineTune);
    // A zero or NaN rate on either side gives length 0 instead of a division by zero. This is also
    // the result while the source rate is not yet fixed.
    if (!(rate > 0.0f) || !(sourceC4Speed > 0.0f)) {
        newSize = 0;
        return;
    }
    // Twice the rate gives twice the length: 1000 at a source rate of 8363 becomes 1000 / 0.5 =
    // 2000 at 16726.
    const float size = static_cast<float>(sourceSize) / (sourceC4Speed / rate);
    // 4294967040 is the largest float below 2^32. From there on the result is pinned to the
    // maximum, because converting a float that does not fit is undefined.
    newSize = size >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<kw_uint32>(size);
}

// Takes the snapshot at the second call, since after the first the rate still mixes a new value
// with an old one. It counts calls without checking which setter made them; later calls, including
// those from typed text, leave the snapshot alone.
void DialogResample::setterCalled()
{
    if (setterCount >= 2)
        return;
    if (++setterCount == 2) {
        sourceC4Speed = c4Speed;
        presetTaken = true;
        presetRelNote = relNote;
        presetFineTune = fineTune;
        presetC4Speed = c4Speed;
    }
}

void DialogResample::setRelNote(kw_int32 note)
{
    relNote = note;
    toC4Speed();
    // Comes after the conversion because the snapshot copies c4Speed.
    setterCalled();
}

void DialogResample::setFineTune(kw_int32 fine)
{
    fineTune = fine;
    toC4Speed();
    setterCalled();
}

void DialogResample::setSize(kw_uint32 size)
{
    sourceSize = size;
    calcSize();
}

// Does not count towards the preset, and leaves newSize as it was until the next setSize or
// refresh.
void DialogResample::setC4Speed(float speed)
{
    c4Speed = speed;
    fromC4Speed();
}

void DialogResample::setInterpolationType(kw_uint32 type)
{
    // An index past the last resampler falls back to 1, the constructor's choice.
    interpolationType = type < ResamplerHelper::getNumResamplers() ? type : 1;
}

bool DialogResample::isUnchangedFromPreset() const
{
    // Exact float comparison works here because equal notes and finetunes give the same rate
    // through toC4Speed. A typed rate that lands on the same note and finetune but differs in its
    // fraction counts as a change.
    return presetTaken && relNote == presetRelNote && fineTune == presetFineTune && c4Speed == presetC4Speed;
}

void DialogResample::updateListBox(kw_int32 id, float value, kw_int32 numDecimals)
{
    KwListBox* list = listBox(id);
    if (list == nullptr)
        return;
    char format[16];
    // Builds the format first: with 2 decimals it is "%.2f", and 8363.5 is shown as 8363.50.
    std::snprintf(format, sizeof(format), "%%.%if", static_cast<int>(numDecimals));
    char text[64];
    std::snprintf(text, sizeof(text), format, static_cast<double>(value));
    // Each field is a list with a single item, so the old text has to go before the new one is
    // added.
    list->clear();
    list->addItem(text);
}

// Copies the state into the controls without painting; callers repaint or show the dialog
// afterwards.
void DialogResample::updateListBoxes()
{
    updateListBox(ListRelNote, static_cast<float>(relNote), 0);
    updateListBox(ListFineTune, static_cast<float>(fineTune), 0);
    updateListBox(ListC4Speed, c4Speed, 2);
    if (KwControl* c = messageBoxContainer->getControlByID(TextNewSize))
        static_cast<KwStaticText*>(c)->setHexValue(static_cast<kw_int32>(newSize), 8);
    adjustCheckBox->checkIt(adjustFtAndRelnote);
    if (KwControl* c = messageBoxContainer->getControlByID(ButtonInterpolation))
        static_cast<KwButton*>(c)->setText(ResamplerHelper::getResamplerName(interpolationType, true));
}

void DialogResample::listBoxEnterEditState(kw_int32 id)
{
    KwListBox* list = listBox(id);
    if (list == nullptr)
        return;
    if (!list->isEditing())
        list->setSelectedIndex(-1, false, false);
    list->placeCursorAtEnd();
}

void DialogResample::switchListBox()
{
    KwListBox* current = listBoxes[currentListBox];
    // Committing comes first because it can change the other fields; the next one then opens with
    // the updated number. After the third field the index wraps to the first.
    if (current->isEditing())
        current->commitChanges();
    currentListBox = (currentListBox + 1) % 3;
    KwListBox* next = listBoxes[currentListBox];
    listBoxEnterEditState(next->getID());
    messageBoxContainer->setFocus(next);
    screen->paintControl(messageBoxContainer);
}

void DialogResample::refresh()
{
    // The length must be current before updateListBoxes writes it out.
    calcSize();
    updateListBoxes();
    screen->paintControl(messageBoxContainer);
}

void DialogResample::show(bool visible)
{
    if (visible) {
        currentListBox = 0;
        // The fields get their text before the first one enters its edit state, and the dialog
        // appears only once both are done.
        updateListBoxes();
        listBoxEnterEditState(ListRelNote);
        messageBoxContainer->setFocus(listBoxes[0], false);
    }
    KwDialogBase::show(visible);
}

kw_int32 DialogResample::handleEvent(KwObject* sender, KwEvent* event)
{
    const bool fromControl = sender != nullptr && sender != screen;
    // Events from the screen or without a sender get -1, which matches none of the control IDs
    // below.
    const kw_int32 id = fromControl ? static_cast<KwControl*>(sender)->getID() : -1;
    switch (event->getID()) {
    case evKeyPress:
        if (event->getKey().keyCode == VK_TAB) {
            switchListBox();
            // Tab ends here: it is cancelled and not passed to the base class.
            event->cancel();
            return 0;
        }
        break;
    case evCommand:
    // A repeating command steps the numbers again, while the interpolation button and the check
    // box react to evCommand only.
    case evCommandRepeat:
        switch (id) {
        case ButtonRelNotePlus:
        case ButtonRelNoteMinus:
            // The step may leave the range, as toC4Speed clamps it: plus at 48 gives 49 and then
            // 48 again.
            relNote += id == ButtonRelNotePlus ? 1 : -1;
            toC4Speed();
            refresh();
            break;
        case ButtonFineTunePlus:
        case ButtonFineTuneMinus:
            fineTune += id == ButtonFineTunePlus ? 1 : -1;
            toC4Speed();
            refresh();
            break;
        case ButtonC4SpeedPlus:
        case ButtonC4SpeedMinus:
            c4Speed += id == ButtonC4SpeedPlus ? 1.0f : -1.0f;
            fromC4Speed();
            refresh();
            break;
        case ButtonInterpolation:
            if (event->getID() == evCommand) {
                interpolationType = (interpolationType + 1) % ResamplerHelper::getNumResamplers();
                updateListBoxes();
                screen->paintControl(messageBoxContainer);
            }
            break;
        case CheckBoxAdjust:
            if (event->getID() == evCommand)
                adjustFtAndRelnote = adjustCheckBox->isChecked();
            break;
        case ButtonOkay:
            // Text still being edited has to reach the values before the base class handles Ok,
            // after which the owner reads them.
            for (KwListBox* list : listBoxes)
                list->commitChanges();
            break;
        case ButtonCancel:
            // Leaving the field would commit its text otherwise.
            for (KwListBox* list : listBoxes)
                if (list->isEditing())
                    list->discardChanges();
            break;
        default: break;
        }
        break;
    case evSelectionChanging:
        // A click into a field: the field being edited commits first, so
        // that the field clicked starts from the numbers that follow from
        // it, and Tab goes on from the field clicked.
        for (kw_int32 i = 0; i < 3; i++)
            if (sender == listBoxes[i]) {
                for (KwListBox* list : listBoxes)
                    if (list != listBoxes[i] && list->isEditing())
                        list->commitChanges();
                currentListBox = i;
            }
        break;
    case evContentUpdated: {
        const KwString* text = static_cast<const KwString*>(event->getPointer());
        if (text == nullptr)
            break;
        if (id == ListRelNote) {
            // Text without a leading number reads as 0, and the setter clamps the rest: 60 becomes
            // 48.
            setRelNote(std::atoi(text->getStrBuffer()));
        } else if (id == ListFineTune) {
            setFineTune(std::atoi(text->getStrBuffer()));
        } else if (id == ListC4Speed) {
            const double v = std::atof(text->getStrBuffer());
            // Limited to 1e9 either way so that the double fits a float; fromC4Speed then clamps
            // to the real range, and a typed 1e12 ends as 262140.
            c4Speed = std::isfinite(v) ? static_cast<float>(v > 1e9 ? 1e9 : (v < -1e9 ? -1e9 : v)) : 0.0f;
            fromC4Speed();
        } else {
            break;
        }
        // Rewrites all three fields, so a clamped number replaces what was typed and the linked
        // fields follow.
        refresh();
        break;
    }
    default: break;
    }
    return KwDialogBase::handleEvent(sender, event);
}
