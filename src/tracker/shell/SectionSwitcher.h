// Decides what the three changing places of the main screen show: the page
// of the lower area (chosen by the tab bar), the bottom section (the
// instrument or the sample editor, or neither) and the upper panel section.
// The three change independently.
#pragma once

#include "core/KwTypes.h"

class SectionAbstract;
class Tracker;

class SectionSwitcher
{
public:
    enum ActiveBottomSections : kw_int32
    {
        ActiveBottomSectionNone = 0,
        ActiveBottomSectionInstruments = 1,
        ActiveBottomSectionSamples = 2
    };

    enum ActiveLowerSectionPages : kw_int32
    {
        ActiveLowerSectionPageMain = 0,
        ActiveLowerSectionPageSong = 1,
        ActiveLowerSectionPageInstruments = 2,
        ActiveLowerSectionPageScopes = 3,
        ActiveLowerSectionPageJam = 4
    };

    explicit SectionSwitcher(Tracker& tracker);

    // The tab buttons' action: makes the page current and shows it.
    void switchToSubMenu(ActiveLowerSectionPages page);
    // Shows a page's controls without making it current.
    void showSubMenu(ActiveLowerSectionPages page, bool repaint = true);
    void updateSubMenusButtons(bool repaint = true);

    // Replaces the upper section; null hides the current one.
    void showUpperSection(SectionAbstract* section, bool hideInputPanel = true);
    // Shows a bottom section, or closes it when it is the one shown.
    void showBottomSection(ActiveBottomSections section, bool repaint = true);
    void hideBottomSection();

    // The sections that serve as bottom sections; set by whoever builds them
    // (null until then: asking for an absent section shows nothing).
    void setBottomSection(ActiveBottomSections which, SectionAbstract* section);
    SectionAbstract* getBottomSection(ActiveBottomSections which) const;

    // The instrument list area has one borrower at a time: a section that
    // borrows it while another holds it has the holder closed first.
    void takeListArea(SectionAbstract* borrower);
    void listAreaReturned(SectionAbstract* borrower);
    SectionAbstract* getListAreaHolder() const { return listAreaHolder; }

    ActiveBottomSections getBottomSectionShown() const { return bottomSection; }
    ActiveLowerSectionPages getCurrentPage() const { return currentPage; }
    ActiveLowerSectionPages getPreviousPage() const { return previousPage; }
    SectionAbstract* getCurrentUpperSection() const { return currentUpperSection; }
    const KwSize& getSavedPatternEditorSize() const { return savedPatternEditorSize; }

    Tracker& tracker;
    ActiveBottomSections bottomSection;
    ActiveLowerSectionPages currentPage;
    ActiveLowerSectionPages previousPage;
    KwSize savedPatternEditorSize;
    SectionAbstract* currentUpperSection;

private:
    void hidePages();

    SectionAbstract* bottomSections[3];
    SectionAbstract* listAreaHolder;
};
