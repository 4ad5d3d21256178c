// The keys and buttons that show a section, pressed one after another from
// the main screen: whatever was shown before, each gives the screen that
// the section has when it is opened from the main screen (a bottom editor
// asked for again closes, as from the main screen). A screen is the layout
// of what it shows: every visible control with its place and size.

#include "controls/KwButton.h"
#include "shell/SectionSwitcher.h"
#include "shell/TrackerControlIDs.h"
#include "support/TrackerRig.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zt_test;

namespace {

typedef std::set<std::string> Layout;

void collect(const KwContainer* container, Layout& layout)
{
    const KwSimpleVector<KwControl>& controls = container->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        const KwControl* c = controls.get(i);
        if (!c->isVisible())
            continue;
        std::ostringstream row;
        row << c->getID() << " at " << c->getLocation().x << "," << c->getLocation().y << " size "
            << c->getSize().width << "x" << c->getSize().height;
        layout.insert(row.str());
        if (c->isContainer())
            collect(static_cast<const KwContainer*>(c), layout);
    }
}

Layout layoutOf(const TrackerRig& rig)
{
    Layout layout;
    collect(rig.screen.getRootContainer(), layout);
    return layout;
}

// What one screen shows and the other does not, for the failure message.
std::string difference(const Layout& got, const Layout& expected)
{
    std::string text;
    for (const std::string& row : got)
        if (expected.count(row) == 0)
            text += "\n  also shown: " + row;
    for (const std::string& row : expected)
        if (got.count(row) == 0)
            text += "\n  not shown:  " + row;
    return text;
}

// The first visible button with that caption, outside the tab bar (whose
// "Exit" ends the program).
KwButton* shownButton(const KwContainer* container, const char* caption)
{
    const KwSimpleVector<KwControl>& controls = container->getControls();
    for (kw_int32 i = 0; i < controls.size(); i++) {
        KwControl* c = controls.get(i);
        if (!c->isVisible() || c->getID() == ContainerTabBar)
            continue;
        KwButton* button = dynamic_cast<KwButton*>(c);
        if (button != nullptr && std::string(button->getText().getStrBuffer()) == caption)
            return button;
        if (c->isContainer())
            if (KwButton* inside = shownButton(static_cast<KwContainer*>(c), caption))
                return inside;
    }
    return nullptr;
}

enum Section
{
    MainScreen,
    InstrumentEditor,
    SampleEditor,
    Settings,
    AdvancedEdit,
    DiskMenu,
    Transpose,
    Recorder,
    QuickOptions,
    About,
    Optimize,
    RecorderIntoSample
};

struct Step
{
    const char* name;
    char key;            // with Ctrl+Alt; 0: a click on the button
    const char* caption; // the button's, where key is 0
    Section section;     // the section it shows
    bool toggles;        // a bottom editor: asked for while it is shown, it closes
};

// The steps from the main screen that open each section, for its own screen.
const std::map<Section, std::vector<int>> routes = {
    {MainScreen, {}},  {InstrumentEditor, {1}}, {SampleEditor, {2}}, {Settings, {3}},
    {AdvancedEdit, {4}}, {DiskMenu, {5}},       {Transpose, {6}},    {Recorder, {7}},
    {QuickOptions, {8}}, {About, {9}},          {Optimize, {10}},    {RecorderIntoSample, {2, 11}},
};

const Step steps[] = {
    {"Ctrl+Alt+X", 'X', nullptr, MainScreen, false},
    {"Ctrl+Alt+I", 'I', nullptr, InstrumentEditor, true},
    {"Ctrl+Alt+S", 'S', nullptr, SampleEditor, true},
    {"Ctrl+Alt+C", 'C', nullptr, Settings, false},
    {"Ctrl+Alt+A", 'A', nullptr, AdvancedEdit, false},
    {"Ctrl+Alt+D", 'D', nullptr, DiskMenu, false},
    {"Ctrl+Alt+T", 'T', nullptr, Transpose, false},
    {"Ctrl+Alt+R", 'R', nullptr, Recorder, false},
    {"Ctrl+Alt+O", 'O', nullptr, QuickOptions, false},
    // Sections that only a button opens, and the buttons that do more than
    // a key: "Render", shown with the lists that an editor or the disk menu
    // moved up, closes that section and opens the recorder set to render
    // into a sample.
    {"About", 0, "About", About, false},
    {"Optimize", 0, "Optimize", Optimize, false},
    {"Render", 0, "Render", RecorderIntoSample, false},
    {"Exit", 0, "Exit", MainScreen, false},
};

// False where the step's button is not on the screen.
bool take(TrackerRig& rig, const Step& step)
{
    if (step.key != 0) {
        setKeyModifier(static_cast<KeyModifiers>(ModCtrl | ModAlt));
        rig.input.key(static_cast<kw_uint16>(step.key), 0, 0);
        clearKeyModifier(static_cast<KeyModifiers>(ModCtrl | ModAlt));
        return true;
    }
    KwButton* button = shownButton(rig.screen.getRootContainer(), step.caption);
    if (button == nullptr)
        return false;
    rig.click(button);
    return true;
}

// Each section's screen, opened from the main screen by its route.
const std::map<Section, Layout>& fromMainScreen()
{
    static const std::map<Section, Layout> layouts = [] {
        std::map<Section, Layout> made;
        for (const auto& route : routes) {
            TrackerRig rig;
            bool taken = true;
            for (int step : route.second)
                taken = taken && take(rig, steps[step]);
            if (taken)
                made[route.first] = layoutOf(rig);
        }
        return made;
    }();
    return layouts;
}

class SectionKeys : public ::testing::TestWithParam<int>
{
};

TEST_P(SectionKeys, EverySecondStepGivesTheSectionsOwnScreen)
{
    const Step& first = steps[GetParam()];
    const std::map<Section, Layout>& own = fromMainScreen();
    ASSERT_EQ(own.size(), routes.size()) << "a section is not reached from the main screen";
    for (const Step& second : steps) {
        TrackerRig rig;
        if (!take(rig, first))
            return;
        if (!take(rig, second))
            continue;
        const Section shown = second.toggles && first.section == second.section ? MainScreen : second.section;
        const Layout got = layoutOf(rig);
        EXPECT_TRUE(got == own.at(shown)) << first.name << ", then " << second.name << ":"
                                          << difference(got, own.at(shown));
    }
}

std::string stepName(const ::testing::TestParamInfo<int>& info)
{
    std::string name = steps[info.param].name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(First, SectionKeys, ::testing::Range(0, static_cast<int>(sizeof steps / sizeof steps[0])),
                         stepName);

// As a user met it: the sample editor, the disk menu over it, the sample
// editor again. The lists and the waveform are back at once, the pattern
// grid stays hidden, and the same at 640 x 480.
TEST(SectionKeysSeen, TheSampleEditorAfterTheDiskMenuIsWhole)
{
    for (const KwSize size : {KwSize(320, 240), KwSize(640, 480)}) {
        TrackerRig direct(size.width, size.height);
        take(direct, steps[2]);
        TrackerRig rig(size.width, size.height);
        for (int step : {2, 5, 2})
            take(rig, steps[step]);
        EXPECT_EQ(rig.tracker->sectionSwitcher->getBottomSectionShown(), SectionSwitcher::ActiveBottomSectionSamples);
        EXPECT_EQ(rig.tracker->sectionSwitcher->getCurrentUpperSection(), nullptr);
        EXPECT_FALSE(rig.shown(10000)) << "the pattern grid";
        const Layout got = layoutOf(rig), expected = layoutOf(direct);
        EXPECT_TRUE(got == expected) << size.width << "x" << size.height << difference(got, expected);
    }
}

} // namespace
