// The base of the panel sections that appear across the lower part of the
// main screen in place of the main menu: the panel container, hiding and
// bringing back the main menu, giving the pattern grid the space above the
// panel, and building the panel on first use.
#pragma once

#include "shell/SectionAbstract.h"

class KwContainer;

class SectionUpperLeft : public SectionAbstract
{
public:
    enum
    {
        PanelHeight = 118
    };

    SectionUpperLeft(Tracker& tracker, KwDialogBase* dialog = nullptr, DialogResponder* responder = nullptr);

    void showSection(bool show) override;
    using SectionAbstract::init;
    void init() override;
    void show(bool show) override;

    KwContainer* getSectionContainer() const { return sectionContainer; }

protected:
    // Built by the derived section's init(x, y), which adds it to the screen.
    KwContainer* sectionContainer;
};
