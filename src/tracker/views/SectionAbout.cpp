/*
 * Creates the animation control in init(), adds it to the screen and leaves it hidden until
 * showSection(true). A command event from that control comes back to handleEvent(), which closes
 * the page with show(false).
 */
#include "views/SectionAbout.h"

#include "config/TrackerConfig.h"
#include "core/KwScreen.h"
#include "shell/Tracker.h"
#include "views/AnimatedFXControl.h"

SectionAbout::SectionAbout(Tracker& tracker) : SectionUpperLeft(tracker, nullptr, nullptr), animation(nullptr) {}

kw_int32 SectionAbout::handleEvent(KwObject* sender, KwEvent* event)
{
    if (event->getID() == evCommand && sender != nullptr && sender == animation &&
        animation->getID() == ControlAnimation)
        show(false);
    return 0;
}

// The null check lets this be called before init() has created the control.
void SectionAbout::showSection(bool show)
{
    if (animation != nullptr)
        animation->show(show);
}

void SectionAbout::init(kw_int32 x, kw_int32 y)
{
    KwScreen* screen = tracker.screen;
    animation = new AnimatedFXControl(ControlAnimation, screen, this, KwPoint(x, y), KwSize(PanelWidth, PanelHeight),
                                      true);
    animation->setBorderColor(TrackerConfig::colorThemeMain);
    screen->addControl(animation);
    initialised = true;
    showSection(false);
}

void SectionAbout::update(bool) {}
