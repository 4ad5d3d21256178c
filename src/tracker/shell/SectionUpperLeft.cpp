/*
 * Swaps the main menu for a panel and back. The first call builds the panel through init; later
 * calls only toggle it. Showing hides the menu before the pattern grid is resized, hiding leaves
 * the grid's size to Tracker, and one screen paint ends both paths.
 */
#include "shell/SectionUpperLeft.h"

#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "shell/Tracker.h"
#include "shell/TrackerControlIDs.h"

#include <initializer_list>

SectionUpperLeft::SectionUpperLeft(Tracker& tracker, KwDialogBase* dialog, DialogResponder* responder)
    : SectionAbstract(tracker, dialog, responder), sectionContainer(nullptr)
{
}

void SectionUpperLeft::showSection(bool show)
{
    if (sectionContainer != nullptr)
        sectionContainer->show(show);
}

void SectionUpperLeft::init()
{
    // The panel sits flush with the bottom edge: on a 480-high screen it starts at y 362.
    init(0, tracker.screen->getHeight() - PanelHeight);
}

void SectionUpperLeft::show(bool show)
{
    KwScreen* screen = tracker.screen;
    SectionAbstract::show(show);

    // If init leaves the flag unset, returning here keeps the main menu up and the grid as it was.
    if (!initialised) {
        init();
        if (!initialised)
            return;
    }

    if (show) {
        tracker.showMainMenu(false, false);
        update(false);
        KwControl* grid = screen->getControlByID(ControlPatternEditor);
        if (grid != nullptr) {
            // A visible input panel takes its height from the grid as well: 480 - 118 - 60 leaves
            // 302.
            const kw_int32 panel =
                tracker.inputControl != nullptr && tracker.inputControl->isVisible()
                    ? tracker.inputControl->getSize().height
                    : 0;
            grid->setLocation(KwPoint(0, 0));
            grid->setSize(KwSize(screen->getWidth(), screen->getHeight() - PanelHeight - panel));
        }
    } else {
        tracker.showMainMenu(true, false);
        tracker.rearrangePatternEditorControl();
    }

    showSection(show);
    screen->paint(true, false);
}
