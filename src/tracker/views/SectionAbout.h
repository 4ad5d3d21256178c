// The about page: an upper-left panel section whose whole panel is the
// animation control; a click on it closes the page.
#pragma once

#include "shell/SectionUpperLeft.h"

class AnimatedFXControl;

class SectionAbout : public SectionUpperLeft
{
public:
    enum
    {
        ControlAnimation = 9000,
        PanelWidth = 320
    };

    explicit SectionAbout(Tracker& tracker);

    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    void showSection(bool show) override;
    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override;
    void update(bool repaint = true) override;

    AnimatedFXControl* getAnimation() const { return animation; }

private:
    AnimatedFXControl* animation;
};
