// Sections built the way the program's sections build theirs, to drive the
// sections framework and the switcher: a panel section that replaces the
// main menu (optionally borrowing the instrument lists as the disk menu
// does), and a bottom section that borrows the lists as the instrument and
// sample editors do.
#pragma once

#include "controls/KwButton.h"
#include "core/KwContainer.h"
#include "core/KwScreen.h"
#include "shell/SectionAbstract.h"
#include "shell/SectionUpperLeft.h"
#include "shell/Tracker.h"

namespace zt_test {

class TestPanelSection : public SectionUpperLeft
{
public:
    TestPanelSection(Tracker& tracker, kw_int32 panelId) : SectionUpperLeft(tracker), panelId(panelId) {}

    kw_int32 handleEvent(KwObject*, KwEvent*) override { return 0; }

    using SectionUpperLeft::init;
    void init(kw_int32 x, kw_int32 y) override
    {
        initCalls++;
        if (refuseInit)
            return;
        KwScreen* screen = tracker.screen;
        sectionContainer = new KwContainer(panelId, screen, this, KwPoint(x, y),
                                           KwSize(screen->getWidth(), PanelHeight), false);
        button = new KwButton(panelId + 1, screen, this, KwPoint(x + 10, y + 10), KwSize(60, 11));
        button->setText("Panel");
        sectionContainer->addControl(button);
        screen->addControl(sectionContainer);
        initialised = true;
        showSection(false);
    }

    void show(bool visible) override
    {
        if (!visible && borrowHeight > 0 && borrowing) {
            replaceInstrumentListBoxes(false);
            borrowing = false;
        }
        SectionUpperLeft::show(visible);
        if (visible && borrowHeight > 0 && initialised) {
            replaceInstrumentListBoxes(true, borrowHeight);
            borrowing = true;
        }
    }

    void update(bool) override { updates++; }

    kw_int32 panelId;
    KwButton* button = nullptr;
    bool refuseInit = false;
    kw_int32 initCalls = 0;
    kw_int32 updates = 0;
    // Above 0: borrows the lists with this height while shown.
    kw_int32 borrowHeight = 0;
    bool borrowing = false;
};

class TestBottomSection : public SectionAbstract
{
public:
    TestBottomSection(Tracker& tracker, kw_int32 panelId) : SectionAbstract(tracker), panelId(panelId) {}

    kw_int32 handleEvent(KwObject*, KwEvent*) override { return 0; }
    void showSection(bool visible) override
    {
        if (container != nullptr)
            container->show(visible);
    }
    void init() override { init(0, tracker.screen->getHeight() - 150); }
    void init(kw_int32 x, kw_int32 y) override
    {
        KwScreen* screen = tracker.screen;
        container = new KwContainer(panelId, screen, this, KwPoint(x, y), KwSize(screen->getWidth(), 150), false);
        screen->addControl(container);
        initialised = true;
        showSection(false);
    }

    void show(bool visible) override
    {
        SectionAbstract::show(visible);
        if (!initialised)
            init();
        replaceInstrumentListBoxes(visible, 52);
        showSection(visible);
        shows += visible ? 1 : 0;
        hides += visible ? 0 : 1;
    }

    void update(bool) override {}

    kw_int32 panelId;
    KwContainer* container = nullptr;
    kw_int32 shows = 0;
    kw_int32 hides = 0;
};

} // namespace zt_test
