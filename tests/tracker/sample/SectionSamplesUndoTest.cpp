// Undo in the samples section as the user meets it: a tool that changes no
// value of the sample takes no undo step, with or without a loop, so the
// next Undo gives back the change made before it.
#include "SamplesRig.h"

#include "controls/KwContextMenu.h"
#include "controls/KwMenu.h"
#include "dialogs/KwDialogBase.h"
#include "dialogs/KwMessageBoxContainer.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"

#include <cmath>
#include <functional>
#include <string>

using namespace sample_test;

namespace {

typedef SectionSamples S;
typedef SampleEditorControl C;

// A click on the entry of an open menu: the command's, or the one that
// opens `sub`.
void clickEntry(SamplesRig& rig, KwContextMenu* menu, kw_int32 command, KwContextMenu* sub = nullptr)
{
    ASSERT_TRUE(rig.screen.hasContextMenu(menu));
    const KwSimpleVector<KwMenu::Entry>& entries = menu->getMenu()->getEntries();
    for (kw_int32 i = 0; i < entries.size(); i++) {
        const KwMenu::Entry* e = entries.get(i);
        if (sub != nullptr ? e->subMenu != sub : e->identifier != command)
            continue;
        const KwPoint p(menu->getLocation().x + 6, menu->getLocation().y + 4 + i * menu->getMenu()->getEntryHeight() + 2);
        rig.input.leftDown(p.x, p.y);
        rig.input.leftUp(p.x, p.y);
        return;
    }
    ADD_FAILURE() << "no entry " << command;
}

// Right button on the waveform, "Advanced", then the tool's entry.
void advanced(SamplesRig& rig, kw_int32 command)
{
    const KwPoint p = rig.at(10);
    rig.input.rightDown(p.x, p.y);
    rig.input.rightUp(p.x, p.y);
    clickEntry(rig, rig.waveform->getContextMenu(), C::MenuCommandIDSubMenu, rig.waveform->getSubMenuAdvanced());
    clickEntry(rig, rig.waveform->getSubMenuAdvanced(), command);
}

// "Ok" on the tool's dialog as it opened, with values at which the tool
// changes nothing.
void okOnToolDialog(SamplesRig& rig)
{
    KwDialogBase* dialog = rig.waveform->getToolDialog();
    ASSERT_NE(dialog, nullptr);
    rig.click(dialog->getMessageBoxContainer()->getControlByID(KwDialogBase::ButtonOkay));
    ASSERT_EQ(rig.screen.getModalControl(), nullptr);
}

void advancedWithDialog(SamplesRig& rig, kw_int32 command)
{
    advanced(rig, command);
    okOnToolDialog(rig);
}

// 100 frames at full scale, both extremes included, not a palindrome.
Values fullScale(bool sixteen)
{
    const int top = sixteen ? 32767 : 127, bottom = sixteen ? -32768 : -128;
    Values v(100);
    for (int i = 0; i < 100; i++)
        v[(size_t)i] = (int)(std::sin(i * 0.3 + 0.1) * top * 0.7);
    v[7] = top;
    v[71] = bottom;
    return v;
}

} // namespace

TEST(SectionSamplesUndo, AToolThatChangesNothingTakesNoStep)
{
    const struct
    {
        const char* what;
        std::function<void(SamplesRig&)> tool;
    } tools[] = {
        {"Normalize", [](SamplesRig& r) { advanced(r, C::MenuCommandIDNormalize); }},
        {"Normalize again with Redo filter",
         [](SamplesRig& r) {
             advanced(r, C::MenuCommandIDNormalize);
             r.clickButton(S::ButtonRedoFilter);
         }},
        {"Volume boost of 100%", [](SamplesRig& r) { advancedWithDialog(r, C::MenuCommandIDVolumeBoost); }},
        {"Volume fade from 100% to 100%", [](SamplesRig& r) { advancedWithDialog(r, C::MenuCommandIDVolumeFade); }},
        {"DC offset of 0%", [](SamplesRig& r) { advancedWithDialog(r, C::MenuCommandIDDCOffset); }},
        {"3 band EQ, flat", [](SamplesRig& r) { advancedWithDialog(r, C::MenuCommandIDEQ3Band); }},
        {"10 band EQ, flat", [](SamplesRig& r) { advancedWithDialog(r, C::MenuCommandIDEQ10Band); }},
        {"the section's Vol button at 100%",
         [](SamplesRig& r) {
             r.clickButton(S::ButtonVolume);
             okOnToolDialog(r);
         }},
    };
    const struct
    {
        const char* name;
        int type;
    } loops[] = {{"no loop", 0}, {"forward loop", 1}, {"ping-pong loop", 2}};

    for (bool sixteen : {true, false}) {
        for (const auto& loop : loops) {
            for (const auto& t : tools) {
                const std::string what =
                    std::string(t.what) + ", " + loop.name + (sixteen ? ", 16-bit" : ", 8-bit");
                const Values original = fullScale(sixteen);
                SamplesRig rig(original, sixteen, 20, 40, loop.type);
                rig.clickButton(S::ButtonRangeAll);
                ASSERT_TRUE(rig.editor->hasValidSelection()) << what;

                // One real change first: the sample played backwards.
                advanced(rig, C::MenuCommandIDReverse);
                const Values reversed = valuesOf(*rig.sample);
                ASSERT_NE(reversed, original) << what;
                ASSERT_TRUE(rig.sectionButton(S::ButtonUndo)->isClickable()) << what;

                t.tool(rig);
                ASSERT_EQ(valuesOf(*rig.sample), reversed) << what << ": the tool changes no value";
                EXPECT_EQ(rig.sample->loopstart, 20u) << what;
                EXPECT_EQ(rig.sample->looplen, 40u) << what;

                // Undo gives back the sample as it was before the change.
                rig.clickButton(S::ButtonUndo);
                EXPECT_EQ(valuesOf(*rig.sample), original) << what;
                EXPECT_FALSE(rig.sectionButton(S::ButtonUndo)->isClickable()) << what << ": no further step";
                rig.clickButton(S::ButtonRedo);
                EXPECT_EQ(valuesOf(*rig.sample), reversed) << what;
            }
        }
    }
}
