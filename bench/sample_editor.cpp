// links: tracker
// The sample editor on a 10 M-frame 16-bit sample (a sine with a second
// partial and a little noise): every tool, generator and range operation as
// the menu runs it over the whole sample (cut, copy and paste over a million
// frames in the middle), each with its undo step, then undo and redo of that
// step; and the waveform's repaint on the memory display, the whole sample in
// view and zoomed in. Each case starts from the same sample with an empty
// undo history, outside the timed part. Reports milliseconds and the
// process's peak memory after the case.
//   bench_sample_editor [frames]
#include "core/KwScreen.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "module/XModule.h"
#include "sample/FilterParameters.h"
#include "sample/SampleEditor.h"
#include "sample/SampleEditorControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// Reads the monotonic clock in seconds, so a change of the wall clock during a run cannot distort
// the difference of two readings.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Linux gives ru_maxrss in kilobytes, hence the division. The value is the high-water mark of the
// whole process and never falls, so a case shows a higher figure than the row before only if it
// needed more than everything that ran earlier.
long peakMegabytes()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Makes one parameter slot per listed value, in list order, so floats({0.8f, 1000.0f}) puts 0.8 in
// slot 0 and 1000 in slot 1. The cases pass the result of get() from a temporary, which lives
// until the tool call has returned and is then freed.
std::unique_ptr<FilterParameters> floats(std::initializer_list<float> values)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters((kw_int32)values.size()));
    kw_int32 i = 0;
    for (float v : values)
        p->setFloat(i++, v);
    return p;
}

std::unique_ptr<FilterParameters> ints(std::initializer_list<kw_int32> values)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters((kw_int32)values.size()));
    kw_int32 i = 0;
    for (kw_int32 v : values)
        p->setInt(i++, v);
    return p;
}

// Mixes types across its three slots: the rate goes in as a float, the other two as integers. The
// order of the slots is what the resampling tool is handed, so keep it.
std::unique_ptr<FilterParameters> resampling(float rate, kw_int32 interpolation)
{
    std::unique_ptr<FilterParameters> p(new FilterParameters(3));
    p->setFloat(0, rate);
    p->setInt(1, interpolation);
    p->setInt(2, 0);
    return p;
}

// Holds the pristine frames, the module that owns the working sample and the editor under test.
// The editor is declared after the module, so it is destroyed first, while the sample it is
// attached to still exists.
struct Bench
{
    explicit Bench(zp_uint32 n) : frames(n)
    {
        module.createEmptySong(true, true, 8);
        original.resize(frames);
        // A fixed seed and wrapping unsigned arithmetic give the same noise on each run, so
        // timings compare like with like.
        zp_uint32 noise = 12345;
        for (zp_uint32 i = 0; i < frames; i++) {
            noise = noise * 1103515245u + 12345u;
            // The top 16 bits of the noise, 0 to 65535, map to -1 up to just under 1. The
            // amplitudes add up to at most 0.71, or about 23265 after scaling by 32767, so the
            // cast to 16 bits cannot overflow.
            const double v = 0.5 * std::sin(i * 0.0627) + 0.2 * std::sin(i * 0.311) +
                             0.01 * ((double)(noise >> 16) / 32768.0 - 1.0);
            original[i] = (zp_sword)(v * 32767.0);
        }
    }

    // The sample back to its original frames, a fresh undo history, no selection.
    void restore()
    {
        TXMSample& s = module.smp[0];
        // Detach before the old buffer is freed below, so the editor is not left attached to a
        // sample whose memory is gone.
        editor.attachSample(nullptr, &module);
        if (s.sample != nullptr)
            module.freeSampleMem(s.sample, false);
        // The allocation is in bytes, two per frame, while samplen and the loop fields below count
        // frames.
        s.sample = module.allocSampleMem(frames * 2);
        std::memcpy(s.sample, original.data(), (size_t)frames * 2);
        s.samplen = frames;
        s.type = 0x11;   // 16 bits, forward loop
        // The loop runs from a quarter to three quarters of the sample: with 10,000,000 frames it
        // starts at 2,500,000 and ends at 7,500,000. The cross-fade case relies on that end point.
        s.loopstart = frames / 4;
        s.looplen = frames / 2;
        s.relnote = 0;
        s.finetune = 0;
        module.postProcessSamples(false);
        editor.attachSample(&s, &module);
        editor.reset();
        editor.setSelection(-1, -1);
    }

    zp_uint32 frames;
    std::vector<zp_sword> original;
    XModule module;
    SampleEditor editor;
};

// The length of the cut, copy, paste and cross-fade ranges.
const zp_uint32 rangeFrames = 1000000;

// One row of the table. run receives the editor and the frame count, sets any selection it needs
// and returns whether the operation succeeded; a false result counts as a missed target.
struct Case
{
    const char* name;
    std::function<bool(SampleEditor&, zp_uint32)> run;
    bool heavy;   // allowed 3 s
};

} // namespace

int main(int argc, char** argv)
{
    const zp_uint32 frames = argc > 1 ? (zp_uint32)std::strtoul(argv[1], nullptr, 10) : 10000000u;
    Bench b(frames);
    const zp_uint32 m = frames / 2;
    const Case cases[] = {
        {"normalize", [](SampleEditor& e, zp_uint32) { return e.tool_normalizeSample(nullptr); }, false},
        {"volume boost 150 %", [](SampleEditor& e, zp_uint32) { return e.tool_scaleSample(floats({1.5f, 1.5f}).get()); }, false},
        {"fade 100 % to 0 %", [](SampleEditor& e, zp_uint32) { return e.tool_scaleSample(floats({1.0f, 0.0f}).get()); }, false},
        {"reverse", [](SampleEditor& e, zp_uint32) { return e.tool_reverseSample(nullptr); }, false},
        {"change sign", [](SampleEditor& e, zp_uint32) { return e.tool_changeSignSample(nullptr); }, false},
        {"swap byte order", [](SampleEditor& e, zp_uint32) { return e.tool_swapByteOrderSample(nullptr); }, false},
        {"DC normalize", [](SampleEditor& e, zp_uint32) { return e.tool_DCNormalizeSample(nullptr); }, false},
        {"DC offset 10 %", [](SampleEditor& e, zp_uint32) { return e.tool_DCOffsetSample(floats({0.1f}).get()); }, false},
        {"Protracker boost", [](SampleEditor& e, zp_uint32) { return e.tool_PTboostSample(nullptr); }, false},
        {"smooth (rect.)", [](SampleEditor& e, zp_uint32) { return e.tool_rectangularSmoothSample(nullptr); }, false},
        {"smooth (tri.)", [](SampleEditor& e, zp_uint32) { return e.tool_triangularSmoothSample(nullptr); }, false},
        {"cross-fade at the loop end (1 M frames)",
         [](SampleEditor& e, zp_uint32 n) {
             // Centres the range on the loop end set by restore(): with 10,000,000 frames it
             // selects 7,000,000 to 8,000,000.
             e.setSelection((kw_int32)(n * 3 / 4 - rangeFrames / 2), (kw_int32)(n * 3 / 4 + rangeFrames / 2));
             return e.tool_xFadeSample(nullptr);
         },
         false},
        {"3-band equaliser", [](SampleEditor& e, zp_uint32) { return e.tool_eqSample(floats({0.9f, 0.5f, 0.1f}).get()); }, false},
        {"10-band equaliser",
         [](SampleEditor& e, zp_uint32) {
             // Calls the same tool as the 3-band case, but with ten values instead of three.
             return e.tool_eqSample(floats({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}).get());
         },
         true},
        {"resample to 9000 Hz, linear", [](SampleEditor& e, zp_uint32) { return e.tool_resampleSample(resampling(9000.0f, 1).get()); }, false},
        {"resample to 9000 Hz, precise sinc", [](SampleEditor& e, zp_uint32) { return e.tool_resampleSample(resampling(9000.0f, 5).get()); }, true},
        {"generate sine", [](SampleEditor& e, zp_uint32) { return e.tool_generateSine(floats({0.8f, 1000.0f}).get()); }, false},
        {"generate square", [](SampleEditor& e, zp_uint32) { return e.tool_generateSquare(floats({0.8f, 1000.0f}).get()); }, false},
        {"generate triangle", [](SampleEditor& e, zp_uint32) { return e.tool_generateTriangle(floats({0.8f, 1000.0f}).get()); }, false},
        {"generate sawtooth", [](SampleEditor& e, zp_uint32) { return e.tool_generateSawtooth(floats({0.8f, 1000.0f}).get()); }, false},
        {"generate white noise", [](SampleEditor& e, zp_uint32) { return e.tool_generateNoise(ints({0}).get()); }, false},
        {"generate pink noise", [](SampleEditor& e, zp_uint32) { return e.tool_generateNoise(ints({1}).get()); }, false},
        {"generate brown noise", [](SampleEditor& e, zp_uint32) { return e.tool_generateNoise(ints({2}).get()); }, false},
        {"insert 1 M frames of silence",
         [m](SampleEditor& e, zp_uint32) {
             // Equal start and end select no frames and only mark the middle as the position.
             e.setSelection((kw_int32)m, (kw_int32)m);
             return e.tool_generateSilence(ints({1000000}).get());
         },
         false},
        {"cut 1 M frames",
         [m](SampleEditor& e, zp_uint32) {
             e.setSelection((kw_int32)m, (kw_int32)(m + rangeFrames));
             return e.cut();
         },
         false},
        {"copy 1 M frames",
         [m](SampleEditor& e, zp_uint32) {
             e.setSelection((kw_int32)m, (kw_int32)(m + rangeFrames));
             return e.copy();
         },
         false},
        {"paste 1 M frames",
         [m](SampleEditor& e, zp_uint32) {
             // Pastes what the copy case left behind, so this case must stay after it in the
             // table.
             e.setSelection((kw_int32)m, (kw_int32)m);
             return e.paste();
         },
         false},
        {"mix-paste 1 M frames",
         [m](SampleEditor& e, zp_uint32) {
             // Unlike the plain paste, this selects a range as long as the copied one.
             e.setSelection((kw_int32)m, (kw_int32)(m + rangeFrames));
             return e.mixPasteSample();
         },
         false},
        {"crop to the middle half",
         [](SampleEditor& e, zp_uint32 n) {
             e.setSelection((kw_int32)(n / 4), (kw_int32)(n * 3 / 4));
             return e.cropSample();
         },
         false},
        {"convert to 8 bits", [](SampleEditor& e, zp_uint32) { return e.convertSampleResolution(true); }, false},
    };

    // Read after the Bench is built, so this baseline already includes the pristine copy, about 20
    // MB at the default length.
    std::printf("%u frames, 16 bits; peak memory at the start %ld MB\n", frames, peakMegabytes());
    std::printf("| case | run | undo | redo | peak memory |\n|---|---:|---:|---:|---:|\n");
    int over = 0;
    for (const Case& c : cases) {
        b.restore();
        // The copy case fills the clipboard the paste cases use.
        const double t0 = now();
        const bool ok = c.run(b.editor, frames);
        const double t1 = now();
        double undo = 0, redo = 0;
        // Undo and redo are timed only if the operation succeeded and left a step; otherwise both
        // columns show 0 ms.
        if (ok && b.editor.canUndo()) {
            const double u0 = now();
            b.editor.undo();
            const double u1 = now();
            b.editor.redo();
            const double u2 = now();
            undo = (u1 - u0) * 1000;
            redo = (u2 - u1) * 1000;
        }
        const double ms = (t1 - t0) * 1000;
        // The longer limit covers the operation alone; undo and redo are held to one second even
        // for heavy cases. A case that misses several limits still counts once.
        const double limit = c.heavy ? 3000 : 1000;
        if (!ok || ms > limit || undo > 1000 || redo > 1000)
            over++;
        std::printf("| %s%s | %.0f ms | %.0f ms | %.0f ms | %ld MB |\n", c.name, ok ? "" : " (failed)", ms, undo, redo,
                    peakMegabytes());
    }

    // The waveform's repaint, the whole sample in view and 20 pixels per frame.
    b.restore();
    KwDisplayDeviceMemory device(320, 240, 32);
    KwScreen screen(&device, nullptr);
    SampleEditorControl* w =
        new SampleEditorControl(SampleEditorControl::ControlId, &screen, nullptr, KwPoint(2, 58), KwSize(316, 88), true);
    screen.addControl(w);
    w->attachSampleEditor(&b.editor);
    // A selection from a third to half of the sample, so the repaint is measured with a selection
    // present.
    b.editor.setSelection((kw_int32)(frames / 3), (kw_int32)(frames / 2));
    for (int zoomed = 0; zoomed < 2; zoomed++) {
        // Zooming builds on the current view, so the whole-sample pass has to come first. The x
        // scale printed below shows where the 80 steps ended.
        if (zoomed)
            for (int i = 0; i < 80; i++)
                w->zoomIn(0.75f, (kw_int32)(frames / 2));
        std::vector<double> us;
        for (int i = 0; i < 500; i++) {
            const double t0 = now();
            screen.paintControl(w, true);
            us.push_back((now() - t0) * 1e6);
        }
        std::sort(us.begin(), us.end());
        std::printf("waveform repaint, %s: median %.0f us, worst %.0f us (x scale %g)\n",
                    zoomed ? "zoomed in" : "whole sample", us[us.size() / 2], us.back(), (double)w->getXScale());
        // Only the median is held to the 1000 us target; the worst repaint is printed but not
        // judged.
        if (us[us.size() / 2] > 1000)
            over++;
    }
    // Lets the control drop the editor before the locals are torn down.
    w->attachSampleEditor(nullptr);
    std::printf("%d case(s) over their target\n", over);
    return 0;
}
