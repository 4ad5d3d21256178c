/*
 * Finds the title line's controls by id on each call and keeps no page state of its own. The
 * public show methods end in show(), which sets visibility, buttons and heading together, and
 * getCurrentTitlePage() later reads the page back from the buttons. If the title container is not
 * found, calls change nothing and the page reads as the song title.
 */
#include "views/TitlePageManager.h"

#include "controls/KwButton.h"
#include "controls/KwStaticText.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "core/KwUIConfig.h"
#include "shell/TrackerControlIDs.h"

TitlePageManager::TitlePageManager(KwScreen& s) : screen(s) {}

// The isContainer() test guards the downcast, so another kind of control under this id gives null.
KwContainer* TitlePageManager::container() const
{
    KwControl* c = screen.getControlByID(ContainerTitleLine);
    return c != nullptr && c->isContainer() ? static_cast<KwContainer*>(c) : nullptr;
}

void TitlePageManager::showTitlePage(Pages page, bool repaint)
{
    switch (page) {
    case PageSongTitle: showSongTitleEditField(repaint); break;
    case PageTimeCounter: showTimeCounter(repaint); break;
    case PagePeakControl: showPeakControl(repaint); break;
    default: break;
    }
}

void TitlePageManager::showSongTitleEditField(bool repaint)
{
    show(PageSongTitle, repaint);
}

void TitlePageManager::showTimeCounter(bool repaint)
{
    show(PageTimeCounter, repaint);
}

void TitlePageManager::showPeakControl(bool repaint)
{
    show(PagePeakControl, repaint);
}

// Expects one of the three pages, since page also indexes headings; showTitlePage() filters out
// other values with its switch.
void TitlePageManager::show(Pages page, bool repaint)
{
    KwContainer* c = container();
    if (c == nullptr)
        return;

    auto showControl = [](KwControl* control, bool visible) {
        if (control != nullptr)
            control->show(visible);
    };
    showControl(c->getControlByID(ListSongTitle), page == PageSongTitle);
    // The peak meter is looked up on the screen, unlike the other controls, which come from the
    // title container.
    showControl(screen.getControlByID(ControlPeakMeter), page == PagePeakControl);
    showControl(c->getControlByID(TextPlayTime), page == PageTimeCounter);
    showControl(c->getControlByID(ButtonEstimate), page == PageTimeCounter);

    const struct
    {
        kw_int32 id;
        Pages page;
    } buttons[] = {{ButtonTitlePageTitle, PageSongTitle},
                   {ButtonTitlePagePeak, PagePeakControl},
                   {ButtonTitlePageTime, PageTimeCounter}};
    for (const auto& b : buttons)
        if (KwControl* button = c->getControlByID(b.id))
            static_cast<KwButton*>(button)->setPressed(b.page == page);

    // The order must follow the values of Pages: PagePeakControl is 2 and picks "Peak:".
    static const char* const headings[] = {"Title:", "Time:", "Peak:"};
    if (KwControl* heading = c->getControlByID(TextTitleHeading)) {
        KwStaticText* text = static_cast<KwStaticText*>(heading);
        text->setText(headings[page]);
        // Puts back the normal colour, which setPeakControlHeadingColor() may have replaced.
        text->setColor(KwUIConfig::color(KwUIConfig::ColorStaticText));
    }

    if (repaint)
        screen.paintControl(c, true);
}

// With neither the peak nor the time button pressed, or with the buttons absent, the answer is the
// song title page.
TitlePageManager::Pages TitlePageManager::getCurrentTitlePage() const
{
    KwContainer* c = container();
    if (c == nullptr)
        return PageSongTitle;
    auto pressed = [c](kw_int32 id) {
        KwControl* b = c->getControlByID(id);
        return b != nullptr && static_cast<KwButton*>(b)->isPressed();
    };
    if (pressed(ButtonTitlePagePeak))
        return PagePeakControl;
    if (pressed(ButtonTitlePageTime))
        return PageTimeCounter;
    return PageSongTitle;
}

void TitlePageManager::setPeakControlHeadingColor(const KwColor& colour, bool repaint)
{
    KwContainer* c = container();
    if (c == nullptr)
        return;
    if (KwControl* heading = c->getControlByID(TextTitleHeading))
        static_cast<KwStaticText*>(heading)->setColor(colour);
    if (repaint)
        screen.paintControl(c, true);
}
