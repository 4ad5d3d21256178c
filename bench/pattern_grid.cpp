// links: tracker
// A full repaint of the pattern grid (KwScreen::paintControl: every visible
// cell drawn and the grid's rectangle pushed to the memory display) at 32 bits
// per pixel, over a pattern of 64 rows and 32 channels whose every cell holds
// a note, an instrument, a volume command and an effect, with a block selected
// across three channels and the second channel muted, the cursor in the
// middle. The grid has the size the main screen gives it (the screen less the
// 119 rows below it) and the size of the whole screen, at 320 x 240 and
// 640 x 480, in the tiny and the system font. Reports the median and the best;
// with a folder, also writes each case's last frame there as a PPM picture.
//   bench_pattern_grid [repaints per case [folder]]
#include "config/TrackerConfig.h"
#include "core/KwScreen.h"
#include "fonts/KwFont.h"
#include "graphics/KwDisplayDeviceMemory.h"
#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"
#include "pattern/PatternEditorControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Answers every notification of the grid with 0, as an idle application.
class Listener : public EventListenerInterface
{
public:
    kw_int32 handleEvent(KwObject*, KwEvent*) override { return 0; }
};

void fillPattern(TXMPattern& p, int rows, int channels)
{
    static const kw_uint8 effects[][2] = {{0x0A, 0x04}, {0x03, 0x20}, {0x01, 0x10}, {0x04, 0x48}, {0x0F, 0x06},
                                          {0x08, 0x80}, {0x19, 0x30}, {0x0C, 0x80}, {0x05, 0x01}, {0x02, 0x08}};
    delete[] p.patdata;
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = 2;
    p.patdata = new zp_ubyte[p.getDataSize()];
    unsigned seed = 12345;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < channels; c++) {
            seed = seed * 1103515245u + 12345u;
            zp_ubyte* cell = p.patdata + 6 * (r * channels + c);
            cell[0] = (zp_ubyte)(1 + (seed >> 16) % 96);
            cell[1] = (zp_ubyte)(1 + (seed >> 8) % 16);
            cell[2] = Effects::SetVolume;
            cell[3] = (zp_ubyte)(1 + (seed >> 24) % 255);
            const kw_uint8* e = effects[(seed >> 4) % 10];
            cell[4] = e[0];
            cell[5] = e[1];
        }
}

struct Case
{
    kw_int32 width, height;
    bool wholeScreen;
    unsigned font;
};

void writeFrame(const KwDisplayDeviceMemory& device, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    const KwSize& s = device.getSize();
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    for (kw_int32 y = 0; y < s.height; y++)
        for (kw_int32 x = 0; x < s.width; x++) {
            const KwColor c = device.getPixel(x, y);
            const unsigned char rgb[3] = {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

void run(const Case& c, XModule& module, int repaints, const char* folder)
{
    KwDisplayDeviceMemory device(c.width, c.height, 32);
    Listener app;
    Listener owner;
    // The model outlives the screen, which deletes the grid attached to it.
    PatternEditor editor;
    editor.attachPattern(&module.phead[0], &module);
    KwScreen screen(&device, &app);

    const KwSize size(c.width, c.wholeScreen ? c.height : c.height - 119);
    PatternEditorControl* grid = new PatternEditorControl(10000, &screen, &owner, KwPoint(0, 0), size, true);
    grid->setFont(KwFont::getFont(c.font));
    grid->attachPatternEditor(&editor);
    grid->backgroundColor = TrackerConfig::colorPatternEditorBackground;
    screen.addControl(grid);
    screen.setFocus(grid, false);

    editor.setSelectionStart(PatternEditorTools::Position{0, 20, 1});
    editor.setSelectionEnd(PatternEditorTools::Position{2, 40, 5});
    grid->muteChannels[1] = 1;
    grid->setRow(32);
    grid->setChannel(0, 0);
    screen.paint();

    std::vector<double> times;
    for (int i = 0; i < repaints; i++) {
        const double t0 = now();
        screen.paintControl(grid, true);
        times.push_back(now() - t0);
    }
    std::sort(times.begin(), times.end());
    std::printf("%4d x %3d screen  grid %4d x %3d  %-6s  %2d rows x %2d channels  median %7.1f us  best %7.1f us\n",
                c.width, c.height, size.width, size.height, c.font == KwFont::FONT_TINY ? "tiny" : "system",
                grid->getNumVisibleRows(), grid->getNumVisibleChannels(), times[times.size() / 2] * 1e6,
                times[0] * 1e6);
    if (folder != nullptr) {
        char name[96];
        std::snprintf(name, sizeof(name), "/grid-%dx%d-%s-%s.ppm", c.width, c.height,
                      c.wholeScreen ? "whole" : "main", c.font == KwFont::FONT_TINY ? "tiny" : "system");
        writeFrame(device, folder + std::string(name));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int repaints = std::max(1, argc > 1 ? std::atoi(argv[1]) : 500);
    XModule module;
    module.createEmptySong(true, true, 32);
    module.header.patnum = 1;
    fillPattern(module.phead[0], 64, 32);

    const Case cases[] = {
        {320, 240, false, KwFont::FONT_TINY}, {320, 240, false, KwFont::FONT_SYSTEM},
        {320, 240, true, KwFont::FONT_TINY},  {320, 240, true, KwFont::FONT_SYSTEM},
        {640, 480, false, KwFont::FONT_TINY}, {640, 480, false, KwFont::FONT_SYSTEM},
        {640, 480, true, KwFont::FONT_TINY},  {640, 480, true, KwFont::FONT_SYSTEM},
    };
    for (const Case& c : cases)
        run(c, module, repaints, argc > 2 ? argv[2] : nullptr);
    return 0;
}
