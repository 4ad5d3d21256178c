/*
 * Keeps track of what is open in the lower page, the bottom section and the upper section, and
 * closes whatever would collide with a newly opened one. Sections can call back in here while they
 * are shown or hidden, for instance to take or return the list area, so the state fields are
 * updated before those calls. An upper and a bottom section exclude each other, and listAreaHolder
 * records which section has the instrument lists, so that takeListArea can close it by the route
 * that fits its place.
 */
#include "shell/SectionSwitcher.h"

#include "controls/KwButton.h"
#include "core/KwAssert.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "shell/SectionAbstract.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <initializer_list>

SectionSwitcher::SectionSwitcher(Tracker& owner)
    : tracker(owner),
      bottomSection(ActiveBottomSectionNone),
      currentPage(ActiveLowerSectionPageMain),
      previousPage(ActiveLowerSectionPageMain),
      savedPatternEditorSize(),
      currentUpperSection(nullptr),
      bottomSections{nullptr, nullptr, nullptr},
      listAreaHolder(nullptr)
{
}

// Other values are ignored, which keeps the index inside the array and slot 0 null. The pointer is
// only stored; nothing here deletes it.
void SectionSwitcher::setBottomSection(ActiveBottomSections which, SectionAbstract* section)
{
    if (which == ActiveBottomSectionInstruments || which == ActiveBottomSectionSamples)
        bottomSections[which] = section;
}

// Null for ActiveBottomSectionNone as well as for a section not set yet; showBottomSection relies
// on this to treat both as nothing to show.
SectionAbstract* SectionSwitcher::getBottomSection(ActiveBottomSections which) const
{
    return which == ActiveBottomSectionInstruments || which == ActiveBottomSectionSamples ? bottomSections[which]
                                                                                            : nullptr;
}

void SectionSwitcher::updateSubMenusButtons(bool repaint)
{
    KwControl* bar = tracker.screen->getControlByID(ContainerTabBar);
    if (bar == nullptr || !bar->isContainer())
        return;
    KwContainer* tabBar = static_cast<KwContainer*>(bar);
    // Needs the five tab ids to be consecutive and in the order of the page enum: with currentPage
    // 3, only ButtonPageMain + 3 ends up pressed.
    for (kw_int32 i = 0; i < 5; i++) {
        KwControl* button = tabBar->getControlByID(ButtonPageMain + i);
        if (button != nullptr)
            static_cast<KwButton*>(button)->setPressed(ButtonPageMain + i == ButtonPageMain + currentPage);
    }
    if (repaint)
        tracker.screen->paintControl(tabBar);
}

void SectionSwitcher::switchToSubMenu(ActiveLowerSectionPages page)
{
    // Also protects the saved grid size: showing the Jam page a second time would record the
    // already fitted size over the real one.
    if (page == currentPage)
        return;
    // Both fields must be set before showSubMenu, which reads previousPage to find out whether the
    // Jam page is being left.
    previousPage = currentPage;
    currentPage = page;
    updateSubMenusButtons(false);
    showSubMenu(page, true);
}

// Clears the lower area whichever page was up, so showSubMenu need not know what was shown before.
// Controls that are absent are skipped.
void SectionSwitcher::hidePages()
{
    KwScreen* screen = tracker.screen;
    tracker.showSongSettings(false);
    tracker.showMainOptions(false);
    for (kw_int32 id : {ContainerInstrumentLists, ContainerPlayColumn, ContainerJam, ControlScopes,
                        ContainerScopesSide}) {
        KwControl* c = screen->getControlByID(id);
        if (c != nullptr)
            c->hide(true);
    }
}

void SectionSwitcher::showSubMenu(ActiveLowerSectionPages page, bool repaint)
{
    KwScreen* screen = tracker.screen;
    hidePages();

    KwControl* grid = screen->getControlByID(ControlPatternEditor);
    // Only the Jam page resizes the grid, so only leaving it restores the size.
    // savedPatternEditorSize holds a real size by then, because showing Jam has filled it.
    if (previousPage == ActiveLowerSectionPageJam && page != ActiveLowerSectionPageJam && grid != nullptr &&
        grid->getSize() != savedPatternEditorSize)
        grid->setSize(savedPatternEditorSize);

    switch (page) {
    case ActiveLowerSectionPageMain:
        tracker.showMainOptions(true);
        tracker.hideInputControl(false);
        break;
    case ActiveLowerSectionPageSong:
        tracker.showSongSettings(true);
        tracker.hideInputControl(false);
        break;
    case ActiveLowerSectionPageInstruments:
        for (kw_int32 id : {ContainerInstrumentLists, ContainerPlayColumn}) {
            KwControl* c = screen->getControlByID(id);
            if (c != nullptr)
                c->show(true);
        }
        tracker.hideInputControl(false);
        break;
    case ActiveLowerSectionPageScopes: {
        for (kw_int32 id : {ControlScopes, ContainerScopesSide}) {
            KwControl* c = screen->getControlByID(id);
            if (c != nullptr)
                c->show(true);
        }
        tracker.updateScopesControlButtons();
        tracker.hideInputControl(false);
        break;
    }
    case ActiveLowerSectionPageJam: {
        KwControl* jam = screen->getControlByID(ContainerJam);
        KW_ASSERT(jam != nullptr && "control");
        if (grid != nullptr) {
            // Recorded before the resize below, for the way back from this page.
            savedPatternEditorSize = grid->getSize();
            // As wide as the screen and as high as the Jam panel's y: with a width of 320 and the
            // panel at y 200, the grid becomes 320 by 200.
            const KwSize fitted(screen->getWidth(), jam->getLocation().y);
            if (grid->getSize() != fitted)
                grid->setSize(fitted);
        }
        tracker.hideInputControl(true);
        jam->show(true);
        break;
    }
    }

    // Cleared first: the pages do not all cover the same area (the main
    // options stay 320 wide on a wider screen), and nothing may stay behind
    // from the page before.
    if (repaint)
        screen->paint(true, true);
}

// Updates are paused from the first hide to the last show, so the steps between are not drawn one
// by one. With null, only the current section is hidden; the bottom section and the input panel
// are left alone.
void SectionSwitcher::showUpperSection(SectionAbstract* section, bool hideInputPanel)
{
    KwScreen* screen = tracker.screen;
    screen->pauseUpdate(true);
    // Both kinds of section take the bottom of the screen: the one asked
    // for closes the other, which would otherwise stay behind it.
    if (section != nullptr)
        hideBottomSection();
    SectionAbstract* shown = currentUpperSection;
    // The section being hidden may ask for the list area back through us.
    currentUpperSection = nullptr;
    if (shown != nullptr)
        shown->show(false);
    if (section != nullptr) {
        if (hideInputPanel)
            tracker.hideInputControl(true);
        // Set before show, so that calls the section makes from there already find it as the
        // current one.
        currentUpperSection = section;
        section->show(true);
    }
    screen->pauseUpdate(false);
    screen->update();
    currentUpperSection = section;
}

// Asking for the section already shown closes it. With the instrument editor open, asking for the
// sample editor hides the first and shows the second; asking for the instrument editor again hides
// it and has the pattern editor rearranged. ActiveBottomSectionNone closes whatever is open.
void SectionSwitcher::showBottomSection(ActiveBottomSections section, bool repaint)
{
    // Closed before the editor hides the pattern grid, which an upper
    // section shows again as it goes.
    if (section != bottomSection && getBottomSection(section) != nullptr && currentUpperSection != nullptr)
        showUpperSection(nullptr, false);
    SectionAbstract* shown = getBottomSection(bottomSection);
    if (shown != nullptr) {
        const ActiveBottomSections was = bottomSection;
        // Cleared before the section is hidden, so that a call coming back from its show does not
        // find it open and close it again.
        bottomSection = ActiveBottomSectionNone;
        shown->show(false);
        if (section == was) {
            tracker.rearrangePatternEditorControl();
            if (repaint)
                tracker.screen->paint();
            return;
        }
    }

    bottomSection = section;
    SectionAbstract* next = getBottomSection(section);
    if (next != nullptr)
        next->show(true);
    else if (section == ActiveBottomSectionNone)
        tracker.rearrangePatternEditorControl();
    // A section that was never set shows nothing, so it must not be reported as open either.
    if (section != ActiveBottomSectionNone && next == nullptr)
        bottomSection = ActiveBottomSectionNone;

    if (repaint)
        tracker.screen->paint();
}

void SectionSwitcher::hideBottomSection()
{
    // Without this test the pattern editor would be rearranged even when nothing was open.
    // Painting is left to the caller.
    if (bottomSection != ActiveBottomSectionNone)
        showBottomSection(ActiveBottomSectionNone, false);
}

void SectionSwitcher::takeListArea(SectionAbstract* borrower)
{
    SectionAbstract* holder = listAreaHolder;
    // A holder is closed through the place it occupies, so that the place's own field is cleared
    // too; one that occupies neither is asked directly to give the lists back.
    if (holder != nullptr && holder != borrower) {
        if (holder == currentUpperSection)
            showUpperSection(nullptr, false);
        else if (holder == getBottomSection(bottomSection))
            hideBottomSection();
        else
            holder->replaceInstrumentListBoxes(false);
    }
    // Entered only after the old holder is dealt with, whose return clears the field through
    // listAreaReturned.
    listAreaHolder = borrower;
}

void SectionSwitcher::listAreaReturned(SectionAbstract* borrower)
{
    // The comparison keeps a late return by a former holder from freeing the area under the
    // present one.
    if (listAreaHolder == borrower)
        listAreaHolder = nullptr;
}
