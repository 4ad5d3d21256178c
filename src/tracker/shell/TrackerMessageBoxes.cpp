// The application's own message boxes and the instrument remap box: plain
// containers made modal on the screen whose buttons report their ids to the
// router.

#include "shell/Tracker.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "document/ModuleEditor.h"
#include "fonts/KwFont.h"
#include "pattern/PatternEditor.h"
#include "shell/TrackerControlIDs.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Builds two kinds of modal box from absolute screen coordinates: a message box of centred text
// lines with one to three buttons, and a chooser with two instrument lists for remapping. Both
// follow the same order: release the previous box of that kind, create the container, add its
// controls, store the pointer in the tracker's field and make the box modal on the screen. None of
// the functions returns an answer; the button ids are what tells the answers apart. While the
// chooser is modal, its caption can be rebuilt from the two list selections.
KwButton* addButton(KwMessageBoxContainer* box, Tracker* tracker, kw_int32 id, const char* caption, kw_int32 x,
                    kw_int32 y)
{
    KwButton* button = new KwButton(id, tracker->screen, tracker, KwPoint(x, y), KwSize(60, 11), true, true, true);
    button->setText(caption);
    box->addControl(button);
    return button;
}

} // namespace

// Takes the pointer by reference so that the tracker's own field is cleared and cannot point at a
// box waiting for deletion. A null field is accepted, which lets callers release before every new
// box. The modal state is dropped only if this very box holds it, so another modal control stays
// up.
void Tracker::releaseBox(KwMessageBoxContainer*& box)
{
    if (box == nullptr)
        return;
    // The box may be the one whose button is being answered: off the screen
    // now, freed once that event is done.
    if (screen->getModalControl() == box)
        screen->setModalControl(nullptr, false);
    screen->deleteLater(box);
    box = nullptr;
}

void Tracker::showMessageBox(kw_int32 id, const KwString& text, MessageBoxTypes type, bool repaint)
{
    showMessageBoxSized(id, text, type, 290, 74, repaint);
}

// A width of -1 means 290. The height is a minimum: -1 or too small a value is raised to fit the
// wrapped lines.
void Tracker::showMessageBoxSized(kw_int32 id, const KwString& text, MessageBoxTypes type, kw_int32 width,
                                  kw_int32 height, bool repaint)
{
    releaseBox(messageBoxContainer);

    const kw_int32 screenWidth = screen->getWidth();
    const kw_int32 screenHeight = screen->getHeight();
    const KwFont* font = KwFont::getFont(KwFont::FONT_SYSTEM);
    const kw_int32 boxWidth = width == -1 ? 290 : width;
    // A line wider than the inside of the frame is wrapped, and the box is
    // never lower than its lines need, so that no text is cut at the frame
    // or lies behind the buttons.
    KwSimpleVector<KwString> lines(16, true);
    KwDialogBase::wrapText(text, boxWidth - 8, lines);
    const kw_int32 n = lines.size();

    // One line needs 12 + 62 = 74, the default height. Three lines need 98: they start at y + 28,
    // 40 and 52, and the buttons at y + 72.
    if (height == -1 || height < 12 * n + 62)
        height = 12 * n + 62;
    const kw_int32 x = width == -1 ? screenWidth / 2 - 145 : screenWidth / 2 - width / 2;
    // Must follow the height correction, or a box that grew would sit below the centre.
    const kw_int32 y = screenHeight / 2 - height / 2;
    width = boxWidth;

    KwMessageBoxContainer* box =
        new KwMessageBoxContainer(id, screen, this, KwPoint(x, y), KwSize(width, height), "System request");

    for (kw_int32 i = 0; i < n; i++) {
        const KwString& line = *lines.get(i);
        const kw_int32 lineWidth = static_cast<kw_int32>(font->getStrWidth(line.getStrBuffer()));
        box->addControl(new KwStaticText(i + 1, screen, this,
                                         KwPoint(x + width / 2 - lineWidth / 2, y + 28 + 12 * i), line, true));
    }

    const kw_int32 cx = x + width / 2;
    const kw_int32 by = y + height - 26;
    switch (type) {
    // Okay reports the same id as Yes, so a handler has to look at the box's id to know which
    // question was answered.
    case MessageBoxOkay: addButton(box, this, MessageBoxButtonYes, "Okay", cx - 30, by); break;
    case MessageBoxYesNo:
        // Buttons are 60 wide with gaps of 10, so two span cx - 65 to cx + 65 and three span cx -
        // 100 to cx + 100.
        addButton(box, this, MessageBoxButtonYes, "Yes", cx - 65, by);
        addButton(box, this, MessageBoxButtonNo, "No", cx + 5, by);
        break;
    case MessageBoxYesNoCancel:
        addButton(box, this, MessageBoxButtonYes, "Yes", cx - 100, by);
        addButton(box, this, MessageBoxButtonNo, "No", cx - 30, by);
        addButton(box, this, MessageBoxButtonCancel, "Cancel", cx + 40, by);
        break;
    }

    messageBoxContainer = box;
    screen->setModalControl(box, repaint);
}

void Tracker::initAdvEdit()
{
    // Without an instrument list the index is -1: the caption then starts with 0 and no source
    // entry is preselected.
    const kw_int32 from = listBoxInstruments != nullptr ? listBoxInstruments->getSelectedIndex() : -1;
    char caption[64];
    std::snprintf(caption, sizeof(caption), "Remap ins. %x to %x", from + 1, 1);

    releaseBox(instrumentChooser);

    const kw_int32 screenWidth = screen->getWidth();
    const kw_int32 screenHeight = screen->getHeight();
    // On a screen 320 wide the box is 310 and each list 150: the source covers x + 3 to x + 153,
    // the target x + 157 to x + 307, leaving 3 on both sides.
    const kw_int32 boxWidth = screenWidth <= 490 ? screenWidth - 10 : 480;
    const kw_int32 listWidth = screenWidth <= 490 ? (screenWidth - 20) / 2 : 235;
    const kw_int32 x = screenWidth / 2 - boxWidth / 2;
    const kw_int32 y = screenHeight / 2 - 111;

    KwMessageBoxContainer* box = new KwMessageBoxContainer(MessageBoxRemap, screen, this, KwPoint(x, y),
                                                           KwSize(boxWidth, 222), "Instrument remapping");

    box->addControl(new KwStaticText(LabelPlain, screen, nullptr, KwPoint(x + 5, y + 20), "From:", true));
    KwListBox* source = new KwListBox(ListChooserSourceInstruments, screen, this, KwPoint(x + 3, y + 32),
                                      KwSize(listWidth, 132), true, false, true, true);
    source->setShowIndex(true);
    fillInstrumentListBox(source);
    if (from >= 0)
        source->setSelectedIndex(from, false, true);
    box->addControl(source);

    box->addControl(
        new KwStaticText(LabelPlain, screen, nullptr, KwPoint(x + listWidth + 10, y + 20), "To:", true));
    KwListBox* target = new KwListBox(ListChooserTargetInstruments, screen, this, KwPoint(x + listWidth + 7, y + 32),
                                      KwSize(listWidth, 132), true, false, true, true);
    target->setShowIndex(true);
    fillInstrumentListBox(target);
    target->setSelectedIndex(0, false, true);
    box->addControl(target);

    // Created at the origin first, because centring needs the width of the finished control.
    KwStaticText* line = new KwStaticText(TextRemapCaption, screen, nullptr, KwPoint(0, 0), caption, true);
    line->setLocation(KwPoint(x + boxWidth / 2 - line->getSize().width / 2, y + 168));
    box->addControl(line);

    const kw_int32 mid = x + boxWidth / 2;
    addButton(box, this, MessageBoxButtonUser1, "Track", mid - 135, y + 184);
    addButton(box, this, MessageBoxButtonUser2, "Pattern", mid - 65, y + 184);
    addButton(box, this, MessageBoxButtonUser3, "Song", mid + 5, y + 184);
    addButton(box, this, MessageBoxButtonUser4, "Block", mid + 75, y + 184);
    // Cancel sits in a second row under Block, as four buttons already fill the first from mid -
    // 135 to mid + 135.
    addButton(box, this, MessageBoxButtonCancel, "Cancel", mid + 75, y + 201);

    instrumentChooser = box;
    screen->setModalControl(box, true);
}

// Does nothing unless the remap box is the modal control. That id check justifies the casts below
// and the unchecked lookups, which rely on initAdvEdit having added both lists and the caption
// under these ids.
void Tracker::updateRemapCaption()
{
    KwControl* modal = screen->getModalControl();
    if (modal == nullptr || modal->getID() != MessageBoxRemap)
        return;
    KwContainer* box = static_cast<KwContainer*>(modal);
    const KwListBox* source = static_cast<const KwListBox*>(box->getControlByID(ListChooserSourceInstruments));
    const KwListBox* target = static_cast<const KwListBox*>(box->getControlByID(ListChooserTargetInstruments));
    KwStaticText* line = static_cast<KwStaticText*>(box->getControlByID(TextRemapCaption));
    char text[64];
    // Indices count from 0 but are shown from 1 in hexadecimal: source index 9 and target index 0
    // give "Remap ins. a to 1".
    std::snprintf(text, sizeof(text), "Remap ins. %x to %x", source->getSelectedIndex() + 1,
                  target->getSelectedIndex() + 1);
    line->setText(text);
    // Centres the new text, whose width may differ from the old one, and keeps its row.
    line->setLocation(
        KwPoint(box->getLocation().x + box->getSize().width / 2 - line->getSize().width / 2, line->getLocation().y));
    screen->paintControl(modal, true);
}
