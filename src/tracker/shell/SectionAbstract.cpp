/*
 * Carries what sections have in common: handing the focus back, replacing a message box, and
 * lending the main screen's list container to one section at a time. A borrow first has
 * SectionSwitcher close another holder, then records sizes, places and hidden flags, and only then
 * lays the lists out anew; the return writes the record back and reports to the switcher. The
 * record lives in the borrowing section, so the same section must do the returning, and a return
 * needs an earlier borrow to have something to restore.
 */
#include "shell/SectionAbstract.h"

#include "controls/KwButton.h"
#include "controls/KwListBox.h"
#include "controls/KwStaticText.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "dialogs/DialogResponder.h"
#include "dialogs/KwDialogBase.h"
#include "fonts/KwFont.h"
#include "shell/SectionSwitcher.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <initializer_list>

namespace {

// The controls whose hidden state a borrow keeps, in the order of savedHidden.
const kw_int32 savedHiddenIds[SectionAbstract::NumSavedHidden] = {
    ListInstruments,    ListSamples,          ButtonInstrumentWriting, TextSamplesCaption,     ButtonInstrumentAdd,
    ButtonInstrumentRemove, TextSamplesHeading, TextSamplesInstrument, ButtonNextInstrument, ButtonPreviousInstrument};

// The container must already be on the screen: both the lookup and the type are asserted, since
// the cast itself checks nothing.
KwContainer* listContainer(KwScreen* screen)
{
    KwControl* c = screen->getControlByID(ContainerInstrumentLists);
    KW_ASSERT(c != nullptr && c->isContainer());
    return static_cast<KwContainer*>(c);
}

// For controls the layout cannot do without. ButtonRenderToSample is looked up directly instead,
// because it does not exist before the first borrow.
KwControl* child(KwContainer* container, kw_int32 id)
{
    KwControl* c = container->getControlByID(id);
    KW_ASSERT(c != nullptr);
    return c;
}

} // namespace

// Takes ownership of the box and the responder, which the destructor deletes; either may be null.
SectionAbstract::SectionAbstract(Tracker& owner, KwDialogBase* box, DialogResponder* boxResponder)
    : lastFocusedControl(nullptr),
      tracker(owner),
      initialised(false),
      messageBox(box),
      responder(boxResponder),
      savedHidden()
{
}

SectionAbstract::~SectionAbstract()
{
    delete messageBox;
    delete responder;
}

void SectionAbstract::show(bool show)
{
    KwScreen* screen = tracker.screen;
    if (screen == nullptr)
        return;
    // The focus is read at the moment of the call, which is why an override has to call this
    // before it moves the focus to a control of its own. Hiding returns to whatever the latest
    // show recorded.
    if (show)
        lastFocusedControl = screen->getFocusedControl();
    else
        screen->setFocus(lastFocusedControl, true);
}

// Only the box is replaced. The responder stays and serves one box after another, so the id is
// what sets their questions apart.
void SectionAbstract::showMessageBox(kw_uint32 id, const KwString& text, bool withCancel)
{
    // The old box may be answering the very click that replaces it.
    KwDialogBase::release(messageBox);
    messageBox = new KwDialogBase(tracker.screen, responder, static_cast<kw_int32>(id), text,
                                  withCancel ? KwDialogBase::BoxYesNoCancel : KwDialogBase::BoxYesNo);
    messageBox->show(true);
}

// Puts the two lists side by side at the top of the screen. With a width of 320 and a height of
// 64, half is 160: each list is 156 by 49, at x 2 and x 162. They start at y 13, below the row of
// buttons, and end at 62, two pixels above the container's edge.
void SectionAbstract::replaceAndResizeInstrumentListContainer(kw_int32 height)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container = listContainer(screen);
    const kw_int32 w = screen->getWidth();
    const kw_int32 half = w / 2;

    KwControl* addButton = child(container, ButtonInstrumentAdd);
    child(container, ButtonInstrumentWriting)->setLocation(KwPoint(3, 1));
    child(container, TextSamplesCaption)->setLocation(KwPoint(163, 3));
    addButton->setLocation(KwPoint(97, 2));
    // One pixel right of the add button: that starts at 97, so with a width of 30 it ends at 127
    // and this one starts at 128.
    child(container, ButtonInstrumentRemove)->setLocation(KwPoint(98 + addButton->getSize().width, 2));

    KwListBox* instruments = tracker.listBoxInstruments;
    KwListBox* samples = tracker.listBoxSamples;
    instruments->setSize(KwSize(half - 4, height - 15));
    instruments->setLocation(KwPoint(2, 13));
    samples->setSize(KwSize(half - 4, height - 15));
    samples->setLocation(KwPoint(half + 2, 13));
    samples->show(true);

    container->setSize(KwSize(w, height));
    container->setLocation(KwPoint(0, 0));
}

void SectionAbstract::replaceInstrumentListBoxes(bool borrow, kw_int32 height)
{
    KwScreen* screen = tracker.screen;
    KwContainer* container = listContainer(screen);
    KwListBox* instruments = tracker.listBoxInstruments;
    KwListBox* samples = tracker.listBoxSamples;

    // Giving back ignores height and uses only the saved values.
    if (!borrow) {
        tracker.showMainMenu(true, false);
        instruments->setSize(savedInstrumentListSize);
        instruments->setLocation(savedInstrumentListLocation);
        samples->setSize(savedSampleListSize);
        samples->setLocation(savedSampleListLocation);
        container->setSize(savedListContainerSize);
        container->setLocation(savedListContainerLocation);
        child(container, ButtonInstrumentWriting)->setLocation(savedEnableButtonLocation);
        child(container, TextSamplesCaption)->setLocation(savedSampleCaptionLocation);
        child(container, ButtonInstrumentAdd)->setLocation(savedAddButtonLocation);
        child(container, ButtonInstrumentRemove)->setLocation(savedRemoveButtonLocation);
        // ButtonListsFlip is not among savedHiddenIds: a borrow hides it and the return shows it,
        // whatever its state was before.
        child(container, ButtonListsFlip)->show(true);
        for (kw_int32 i = 0; i < NumSavedHidden; i++)
            child(container, savedHiddenIds[i])->hide(savedHidden[i]);
        // Hidden rather than removed, so that the next borrow finds it by id and does not build a
        // second one.
        KwControl* render = container->getControlByID(ButtonRenderToSample);
        if (render != nullptr)
            render->hide(true);
        // Reported last, when the lists are back in place. The switcher then frees the area,
        // provided this section is still the holder.
        if (tracker.sectionSwitcher != nullptr)
            tracker.sectionSwitcher->listAreaReturned(this);
        return;
    }

    // One holder at a time: a second borrow would save the borrowed layout
    // over the original and strand the lists at the top of the screen.
    if (tracker.sectionSwitcher != nullptr)
        tracker.sectionSwitcher->takeListArea(this);

    tracker.showMainMenu(false, false);
    // Brings the list container up even if another page is current, without changing currentPage.
    // The page also shows the play column, which therefore has to be hidden after this call, not
    // before.
    if (tracker.sectionSwitcher != nullptr)
        tracker.sectionSwitcher->showSubMenu(SectionSwitcher::ActiveLowerSectionPageInstruments, false);
    KwControl* playColumn = screen->getControlByID(ContainerPlayColumn);
    if (playColumn != nullptr)
        playColumn->hide(true);

    // The record must be complete before replaceAndResizeInstrumentListContainer runs, as that
    // moves these controls and also shows the sample list, which would spoil both the places and
    // the hidden flags.
    savedListContainerSize = container->getSize();
    savedListContainerLocation = container->getLocation();
    savedInstrumentListSize = instruments->getSize();
    savedInstrumentListLocation = instruments->getLocation();
    savedSampleListSize = samples->getSize();
    savedSampleListLocation = samples->getLocation();
    savedEnableButtonLocation = child(container, ButtonInstrumentWriting)->getLocation();
    savedSampleCaptionLocation = child(container, TextSamplesCaption)->getLocation();
    savedAddButtonLocation = child(container, ButtonInstrumentAdd)->getLocation();
    savedRemoveButtonLocation = child(container, ButtonInstrumentRemove)->getLocation();
    for (kw_int32 i = 0; i < NumSavedHidden; i++)
        savedHidden[i] = child(container, savedHiddenIds[i])->isHidden();

    replaceAndResizeInstrumentListContainer(height);

    child(container, ButtonListsFlip)->hide(true);
    child(container, TextSamplesHeading)->hide(true);
    child(container, TextSamplesInstrument)->hide(true);
    child(container, ButtonNextInstrument)->hide(true);
    child(container, ButtonPreviousInstrument)->hide(true);
    child(container, ButtonInstrumentWriting)->show(true);
    child(container, TextSamplesCaption)->show(true);
    child(container, ButtonInstrumentAdd)->show(true);
    child(container, ButtonInstrumentRemove)->show(true);
    instruments->show(true);

    KwControl* caption = child(container, TextSamplesCaption);
    KwControl* addButton = child(container, ButtonInstrumentAdd);
    KwButton* render = static_cast<KwButton*>(container->getControlByID(ButtonRenderToSample));
    // Built on the first borrow and kept in the container from then on. The place and size given
    // here are provisional, since each borrow sets both again below.
    if (render == nullptr) {
        render = new KwButton(ButtonRenderToSample, screen, &tracker, KwPoint(0, 0), KwSize(35, 9), true, true,
                              true);
        render->setFont(KwFont::getFont(KwFont::FONT_TINY));
        render->setText("Render");
        container->addControl(render);
    }
    // Follows the caption with a gap of two pixels: a caption at 163 that is 50 wide puts the
    // button at 215. Height and y come from the add button, so the row stays level.
    render->setLocation(
        KwPoint(caption->getLocation().x + caption->getSize().width + 2, addButton->getLocation().y));
    render->setSize(KwSize(35, addButton->getSize().height));
    render->show(true);
}
