// The running application with the samples section open on a 16-bit sine
// of the first instrument's first sample, and the waveform's coordinates.
#pragma once

#include "SampleTestSupport.h"

#include "controls/KwButton.h"
#include "controls/KwStaticText.h"
#include "document/ModuleEditor.h"
#include "sample/SampleEditorControl.h"
#include "sample/SectionSamples.h"
#include "support/TrackerRig.h"

#include <cmath>

namespace sample_test {

// Both constructors go through open, which fills the sample, shows the section and sets the four
// pointers. These point at objects the tracker and its module hold, so the rig must not delete
// them.
struct SamplesRig : zt_test::TrackerRig
{
    // With the defaults the loop starts at frame 1000 and is 2000 long, which the section shows as
    // 000003E8 in a sample of 00000FA0.
    explicit SamplesRig(int frames = 4000, bool withLoop = true)
    {
        Values v((size_t)frames);
        for (int i = 0; i < frames; i++)
            v[(size_t)i] = (int)(std::sin(i * 0.02) * 20000);
        const zp_uint32 n = (zp_uint32)frames;
        open(v, true, withLoop ? n / 4 : 0, withLoop ? n / 2 : 0, withLoop ? 1 : 0);
    }

    // The sample made of these values, with that loop (type 0, 1 or 2).
    SamplesRig(const Values& values, bool sixteen, zp_uint32 loopStart, zp_uint32 loopLength, int loopType)
    {
        open(values, sixteen, loopStart, loopLength, loopType);
    }

    void open(const Values& values, bool sixteen, zp_uint32 loopStart, zp_uint32 loopLength, int loopType)
    {
        ModuleEditor* doc = tracker->moduleEditor;
        XModule* module = doc->getModule();
        TXMSample& s = module->smp[doc->getInstrumentInfo(0)->usedSamples[0]];
        fillSample(*module, s, values, sixteen);
        s.loopstart = loopStart;
        s.looplen = loopLength;
        // Only the two loop bits are replaced; the other bits of type stay as fillSample left
        // them.
        s.type = (zp_ubyte)((s.type & ~3) | loopType);
        // Runs once values and loop are final and before the section opens, so that what is shown
        // and played is prepared from them.
        module->postProcessSamples(false);
        sample = &s;
        tracker->eventKeyDownBinding_InvokeSectionSamples();
        section = tracker->sectionSamples;
        waveform = section->getSampleEditorControl(false);
        editor = tracker->getSampleEditor();
    }

    KwButton* sectionButton(kw_int32 id) const
    {
        // The cast is unchecked: the id must belong to a KwButton.
        return static_cast<KwButton*>(section->getSectionContainer()->getControlByID(id));
    }

    KwStaticText* sectionText(kw_int32 id) const
    {
        return static_cast<KwStaticText*>(section->getSectionContainer()->getControlByID(id));
    }

    void clickButton(kw_int32 id) { click(section->getSectionContainer()->getControlByID(id)); }

    // A point of the waveform at a sample position in the current view.
    KwPoint at(kw_int32 frame, kw_int32 dy = 40) const
    {
        const KwPoint o = waveform->getLocation();
        // The scale is in frames per pixel and the start position in pixels. At 12.5 frames per
        // pixel, frame 1000 lies 80 pixels into the unscrolled waveform, plus 1 for the border.
        return KwPoint(o.x + 1 + (kw_int32)((float)frame / waveform->getXScale()) - waveform->getStartPos(), o.y + dy);
    }

    void drag(const KwPoint& a, const KwPoint& b)
    {
        input.move(a.x, a.y);
        input.leftDown(a.x, a.y);
        // A stop halfway, still at the height of the first point, gives the control a move with
        // the button held before the final one.
        input.move((a.x + b.x) / 2, a.y);
        input.move(b.x, b.y);
        input.leftUp(b.x, b.y);
    }

    TXMSample* sample = nullptr;
    SectionSamples* section = nullptr;
    SampleEditorControl* waveform = nullptr;
    SampleEditor* editor = nullptr;
};

} // namespace sample_test
