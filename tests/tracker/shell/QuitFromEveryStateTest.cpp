// Closing the program with each dialog, menu and panel of the pattern, sample
// and instrument screens open, in the platform's order: the quit request,
// the application's shut-down, then the application and the screen go. Run
// under the sanitizers, a destructor that paints or reaches what went before
// it ends the run; here the application's teardown must not paint at all.
#include "controls/KwContextMenu.h"
#include "disk/SectionDiskMenu.h"
#include "disk/SectionHDRecorder.h"
#include "disk/SectionOptimize.h"
#include "controls/KwMenu.h"
#include "dialogs/KwDialogBase.h"
#include "document/ModuleEditor.h"
#include "instrument/EnvelopeEditorControl.h"
#include "instrument/SectionInstruments.h"
#include "pattern/PatternEditorControl.h"
#include "pattern/SectionAdvancedEdit.h"
#include "pattern/SectionTranspose.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "settings/SectionQuickOptions.h"
#include "settings/SectionSettings.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "support/PanelScript.h"
#include "support/TrackerRig.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace zt_test;

namespace {

// The running program with a looped 16-bit sine in the first instrument, so
// that every sample tool is offered.
struct QuitRig : TrackerRig
{
    // Replaces the first sample that instrument 0 uses. The lengths and the type must describe the
    // new data before postProcessSamples works on it.
    QuitRig()
    {
        XModule* module = tracker->moduleEditor->getModule();
        TXMSample& s = module->smp[tracker->moduleEditor->getInstrumentInfo(0)->usedSamples[0]];
        const zp_uint32 frames = 2000;
        // The size is in bytes: 2000 frames of two bytes each are 4000.
        s.sample = module->allocSampleMem(frames * 2);
        for (zp_uint32 i = 0; i < frames; i++) {
            // A step of 0.05 radians gives about 126 frames to a period, and the peak of 20000
            // stays inside the 16-bit range.
            const zp_sword v = static_cast<zp_sword>(std::sin(i * 0.05) * 20000);
            // The sample memory is addressed in bytes, so frame i starts at i * 2, and the copy
            // needs no 16-bit pointer into it.
            std::memcpy(s.sample + i * 2, &v, 2);
        }
        s.samplen = frames;
        // In the XM sample type 0x10 marks 16-bit data and 1 a forward loop. The loop runs from
        // frame 500 to 1500 and so lies within the 2000 frames.
        s.type = 0x10 | 1;
        s.loopstart = 500;
        s.looplen = 1000;
        module->postProcessSamples(false);
    }

    SampleEditorControl* waveform() { return tracker->sectionSamples->getSampleEditorControl(false); }
    EnvelopeEditorControl* envelopeView() { return tracker->sectionInstruments->getEnvelopeEditorControl(); }

    void openSamples() { tracker->eventKeyDownBinding_InvokeSectionSamples(); }
    void openInstruments() { click(ContainerMainOptions, ButtonInstrumentEditor); }

    // Press and release fall on the same point, the centre of the control, so no drag comes of it.
    void rightClick(const KwControl* c)
    {
        const KwPoint p = centreOf(c);
        input.rightDown(p.x, p.y);
        input.rightUp(p.x, p.y);
    }

    // A click on the entry of an open menu that opens the sub-menu.
    void openSubMenu(KwContextMenu* menu, KwContextMenu* sub)
    {
        // The entry is found by the sub-menu it points to, not by its caption. Its index times the
        // entry height then gives the row to click, a few pixels inside the menu's edge.
        const KwSimpleVector<KwMenu::Entry>& entries = menu->getMenu()->getEntries();
        for (kw_int32 i = 0; i < entries.size(); i++) {
            if (entries.get(i)->subMenu != sub)
                continue;
            const KwPoint p(menu->getLocation().x + 6,
                            menu->getLocation().y + 4 + i * menu->getMenu()->getEntryHeight() + 2);
            input.leftDown(p.x, p.y);
            input.leftUp(p.x, p.y);
            // Leaves right after the click, so the failure below is reached when no entry matched.
            return;
        }
        ADD_FAILURE() << "no entry opens the sub-menu";
    }

    // The upper panels count as open when the switcher names them as its current section.
    bool upper(const SectionAbstract* section) const
    {
        return tracker->sectionSwitcher->getCurrentUpperSection() == section;
    }

    bool dialogShown() const { return screen.getModalControl() != nullptr; }
    // The count must match exactly: 1 for a menu alone, 2 once a sub-menu is open beside its
    // parent.
    bool menusShown(kw_int32 n) const { return screen.getNumContextMenuControls() == n; }
};

// A case opens something on a fresh rig and then says whether it is really open. Without the
// second function, a state that failed to open would pass as if nothing had been open.
struct Case
{
    std::string name;
    std::function<void(QuitRig&)> open;
    std::function<bool(QuitRig&)> isOpen;
};

bool dialog(QuitRig& r)
{
    return r.dialogShown();
}

// The functions take the rig as an argument and keep none, so the list can be built once while
// each case runs on its own program.
std::vector<Case> cases()
{
    typedef SampleEditorControl::ToolHandlerResponder T;
    std::vector<Case> all = {
        // --- the pattern screen
        {"nothing open", [](QuitRig&) {}, [](QuitRig&) { return true; }},
        {"pattern grid menu", [](QuitRig& r) { r.rightClick(r.tracker->patternEditorControl); },
         [](QuitRig& r) { return r.menusShown(1); }},
        {"volume scale of the pattern", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokePatternToolVolumeScalePattern(); }, dialog},
        {"volume scale of the track", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokePatternToolVolumeScaleTrack(); }, dialog},
        {"volume scale of the block", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokePatternToolVolumeScaleSelection(); }, dialog},
        {"quick instrument chooser", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeQuickChooseInstrument(); }, dialog},
        {"note transpose warning", [](QuitRig& r) { r.tracker->patternEditorControl->showNoteTransposeWarningMessageBox(3); }, dialog},
        {"zap dialog", [](QuitRig& r) { r.click(ContainerMainOptions, ButtonZap); }, dialog},
        {"quit question", [](QuitRig& r) { r.tracker->showQuitMessageBox("Quit ZarvoTracker?", nullptr, nullptr); }, dialog},
        {"disk menu", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionDiskMenu(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionDiskMenu); }},
        {"transpose panel", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionTranspose(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionTranspose); }},
        {"advanced edit panel", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionAdvancedEdit(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionAdvancedEdit); }},
        {"optimize panel", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionOptimize(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionOptimize); }},
        {"quick options", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionQuickOptions(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionQuickOptions); }},
        {"recorder panel", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionHDRecorder(); }, [](QuitRig& r) { return r.upper(r.tracker->sectionHDRecorder); }},
        {"about page", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionAbout(); }, [](QuitRig&) { return true; }},
        {"settings", [](QuitRig& r) { r.tracker->eventKeyDownBinding_InvokeSectionSettings(); }, [](QuitRig& r) { return r.tracker->sectionSettings->isVisible(); }},
        {"song page", [](QuitRig& r) { r.click(ContainerTabBar, ButtonPageSong); }, [](QuitRig&) { return true; }},
        {"instruments page", [](QuitRig& r) { r.click(ContainerTabBar, ButtonPageInstruments); }, [](QuitRig&) { return true; }},
        {"scopes page", [](QuitRig& r) { r.click(ContainerTabBar, ButtonPageScopes); }, [](QuitRig&) { return true; }},
        {"jam page", [](QuitRig& r) { r.click(ContainerTabBar, ButtonPageJam); }, [](QuitRig&) { return true; }},

        // --- the sample screen
        {"samples section", [](QuitRig& r) { r.openSamples(); }, [](QuitRig& r) { return r.tracker->sectionSamples->isVisible(); }},
        {"waveform menu",
         [](QuitRig& r) {
             r.openSamples();
             r.rightClick(r.waveform());
         },
         [](QuitRig& r) { return r.menusShown(1); }},
        {"samples Vol button", [](QuitRig& r) {
             r.openSamples();
             r.click(r.tracker->sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonVolume));
         }, dialog},
        {"crop question with undo off",
         [](QuitRig& r) {
             r.openSamples();
             // With undo off, cropping asks before it acts. The selection gives it something to
             // crop, and the refresh comes after both changes so that the panel reflects them
             // before its button is clicked.
             r.tracker->getSampleEditor()->enableUndoStack(false);
             r.tracker->getSampleEditor()->setSelection(100, 300);
             r.tracker->sectionSamples->refresh(true);
             r.click(r.tracker->sectionSamples->getSectionContainer()->getControlByID(SectionSamples::ButtonCrop));
         },
         dialog},

        // --- the instrument screen
        {"instruments section", [](QuitRig& r) { r.openInstruments(); }, [](QuitRig& r) { return r.tracker->sectionInstruments->isVisible(); }},
        {"envelope menu",
         [](QuitRig& r) {
             r.openInstruments();
             r.rightClick(r.envelopeView());
         },
         [](QuitRig& r) { return r.menusShown(1); }},
        {"envelope sub-menu",
         [](QuitRig& r) {
             r.openInstruments();
             r.rightClick(r.envelopeView());
             // The parent menu has to be open first, because its place on the screen decides where
             // the click goes.
             r.openSubMenu(r.envelopeView()->getContextMenu(), r.envelopeView()->getSubMenu());
         },
         [](QuitRig& r) { return r.menusShown(2); }},
        {"envelope x scale", [](QuitRig& r) {
             r.openInstruments();
             r.envelopeView()->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleX);
         }, dialog},
        {"envelope y scale", [](QuitRig& r) {
             r.openInstruments();
             r.envelopeView()->executeMenuCommand(EnvelopeEditorControl::MenuCommandScaleY);
         }, dialog},
        {"copy box", [](QuitRig& r) {
             r.openInstruments();
             r.click(r.tracker->sectionInstruments->getSectionContainer()->getControlByID(SectionInstruments::ButtonCopy));
         }, dialog},
        {"swap box", [](QuitRig& r) {
             r.openInstruments();
             r.click(r.tracker->sectionInstruments->getSectionContainer()->getControlByID(SectionInstruments::ButtonSwap));
         }, dialog},
    };

    // The waveform's three sub-menus, each opened from its menu.
    const struct
    {
        const char* name;
        // A member pointer, since no waveform control exists yet when the list is built; it is
        // applied to the control of the rig that runs the case.
        KwContextMenu* (SampleEditorControl::*sub)() const;
    } subMenus[] = {{"advanced", &SampleEditorControl::getSubMenuAdvanced},
                    {"generators", &SampleEditorControl::getSubMenuGenerators},
                    {"protracker", &SampleEditorControl::getSubMenuProtracker}};
    for (const auto& m : subMenus) {
        // The functions outlive this loop and its table, so the pointer is captured by value. A
        // reference to m would dangle by the time the case runs.
        auto sub = m.sub;
        all.push_back({std::string("waveform ") + m.name + " menu",
                       [sub](QuitRig& r) {
                           r.openSamples();
                           r.rightClick(r.waveform());
                           r.openSubMenu(r.waveform()->getContextMenu(), (r.waveform()->*sub)());
                       },
                       [](QuitRig& r) { return r.menusShown(2); }});
    }

    // Every tool dialog of the waveform.
    const struct
    {
        const char* name;
        T::SampleToolTypes type;
    } tools[] = {{"new sample", T::ToolTypeNewSample},      {"volume", T::ToolTypeVolume},
                 {"fade", T::ToolTypeFade},                 {"resample", T::ToolTypeResample},
                 {"DC offset", T::ToolTypeDCOffset},        {"3 band EQ", T::ToolTypeEQ3Band},
                 {"10 band EQ", T::ToolTypeEQ10Band},       {"silence", T::ToolTypeGenerateSilence},
                 {"noise", T::ToolTypeGenerateNoise},       {"sine", T::ToolTypeGenerateSine},
                 {"square", T::ToolTypeGenerateSquare},     {"triangle", T::ToolTypeGenerateTriangle},
                 {"sawtooth", T::ToolTypeGenerateSawtooth}};
    for (const auto& t : tools) {
        // Copied for the same reason as the sub-menu pointer: the table is gone when the case is
        // opened.
        const T::SampleToolTypes type = t.type;
        all.push_back({std::string("sample tool ") + t.name,
                       [type](QuitRig& r) {
                           r.openSamples();
                           // The dialog is asked for directly, without going through the menus,
                           // which have cases of their own.
                           r.waveform()->invokeToolParameterDialog(type);
                       },
                       dialog});
    }
    return all;
}

TEST(QuitFromEveryState, EachDialogMenuAndPanelOfTheEditorScreens)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The rig is built inside the loop, so each case starts up and tears down a whole program.
        QuitRig rig;
        c.open(rig);
        ASSERT_TRUE(c.isOpen(rig)) << c.name << " did not open";

        // Set up once the state is open and before the quit request, so what it records comes from
        // the closing.
        PanelScript panels;
        KwEvent quit(evQuitRequested);
        rig.screen.raiseEvent(&quit);
        ASSERT_TRUE(rig.tracker->shutDown()) << "nothing was changed, so nothing is asked";
        EXPECT_TRUE(panels.seen.empty());

        // Taken after the shut-down, so painting up to that point does not count; the comparison
        // below covers the deletion alone.
        const kw_int32 opened = rig.device.openCount;
        delete rig.tracker;
        // The rig itself is still to be destroyed, so its pointer is cleared and does not lead to
        // the deleted application.
        rig.tracker = nullptr;
        EXPECT_EQ(rig.device.openCount, opened) << "the application's teardown paints";
    }
}

// With unsaved changes the question comes first; "No" quits without saving.
TEST(QuitFromEveryState, AChangedSongAsksThenQuitsFromAnOpenToolDialog)
{
    QuitRig rig;
    rig.openSamples();
    rig.waveform()->invokeToolParameterDialog(SampleEditorControl::ToolHandlerResponder::ToolTypeResample);
    // Marks the song as changed without an edit; the flag is what makes the shut-down ask.
    rig.tracker->moduleEditor->setChanged(true);
    PanelScript panels;
    // The answer is laid in beforehand, because the question comes up inside shutDown and has to
    // be answered before that call returns.
    panels.press(KwDialogBase::ButtonNo);
    ASSERT_TRUE(rig.tracker->shutDown());
    // The count is asserted, not just expected, since the next line reads the first element.
    ASSERT_EQ(panels.seen.size(), 1u);
    EXPECT_EQ(panels.seen[0].lines, (std::vector<std::string>{"Save current changes?"}));
    // Zero here means that no panel appeared beyond the one the script had an answer for.
    EXPECT_EQ(panels.unexpected, 0);
}

} // namespace
