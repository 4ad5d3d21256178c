// Switches the title line between its three pages (song title, play time,
// peak meter) by showing and hiding their controls, pressing the page's button
// and naming it in the heading. A small value object made on the spot over the
// screen; all controls are found by id.
#pragma once

#include "core/KwTypes.h"

class KwContainer;
class KwScreen;

class TitlePageManager
{
public:
    enum Pages
    {
        PageSongTitle = 0,
        PageTimeCounter = 1,
        PagePeakControl = 2
    };

    explicit TitlePageManager(KwScreen& screen);

    // Values outside the three pages change nothing.
    void showTitlePage(Pages page, bool repaint = true);
    void showSongTitleEditField(bool repaint = true);
    void showTimeCounter(bool repaint = true);
    void showPeakControl(bool repaint = true);

    // From the pressed buttons, so it holds before any repaint.
    Pages getCurrentTitlePage() const;

    // The colour is kept by reference and must outlive the heading.
    void setPeakControlHeadingColor(const KwColor& colour, bool repaint = true);
    void setPeakControlHeadingColor(const KwColor&&, bool) = delete;

private:
    KwContainer* container() const;
    void show(Pages page, bool repaint);

    KwScreen& screen;
};
