/*
 * Renders views whose content normally changes with time, and brings each to a fixed state before
 * taking its picture. The title line and the about page come from a started Application, while the
 * scopes are drawn on a bare screen without a Tracker, fed by a controller playing a song built in
 * memory. Time is supplied by hand: the scopes' controller is advanced a set amount, and the about
 * page reads a clock that its own loop moves on. The title line and scope pictures are enlarged
 * cut-outs, the about page a whole frame. The three groups run in turn, and the first that fails
 * ends the run.
 */
#include "ViewShots.h"

#include "ShotApplication.h"
#include "config/TrackerConfig.h"
#include "controls/KwStaticText.h"
#include "shell/TrackerControlIDs.h"
#include "system/System.h"
#include "tracker/playback/ControllerRig.h"
#include "views/PeakLevelControl.h"
#include "views/ScopesControl.h"
#include "views/SectionAbout.h"
#include "views/TitlePageManager.h"

#include <cstdlib>
#include <vector>

namespace {

// A part of the frame, scaled up by whole pixels so that the small fonts
// stay readable.
bool saveCrop(const KwDisplayDeviceMemory& device, const KwRect& r, int scale, const std::string& file)
{
    // The rectangle must lie inside the frame, as the copy below does not clip. Dividing the
    // target position by the scale repeats each source pixel: with the rectangle starting at (114,
    // 160) and scale 2, target pixel (5, 3) is read from (116, 161).
    const std::vector<uint8_t> frame = zt_test::frameRgb(device);
    const int w = r.width() * scale, h = r.height() * scale;
    // Three bytes per pixel; the cast makes the product be computed as size_t instead of int.
    std::vector<uint8_t> crop(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 3; k++)
                crop[(static_cast<size_t>(y) * w + x) * 3 + k] =
                    frame[(static_cast<size_t>(r.y1 + y / scale) * device.getSize().width + r.x1 + x / scale) * 3 + k];
    if (!zt_png::writePng(file, w, h, crop, zt_png::deflateZlib)) {
        std::fprintf(stderr, "uishot: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// Every picture shows the same strip of one screen, with a different title page switched in before
// each. Values are set after their page is shown and before the paint, since the cut-out is read
// from the painted frame. After a failed write the later steps still run, but no further picture
// is written.
bool titleLine(const std::string& out)
{
    uishot::Application app(320, 240);
    KwScreen& screen = app.screen;
    const KwRect line(114, 160, 320, 184);
    TitlePageManager pages(screen);
    app.click(ContainerTabBar, ButtonPageSong);

    pages.showTitlePage(TitlePageManager::PageSongTitle, false);
    screen.paint(false, false);
    bool ok = saveCrop(app.device, line, 2, out + "/title-line-title.png");

    pages.showTitlePage(TitlePageManager::PageTimeCounter, false);
    KwControl* time = screen.getControlByID(TextPlayTime);
    if (time != nullptr)
        static_cast<KwStaticText*>(time)->setText(Tracker::formatPlayTime(65, 200));
    screen.paint(false, false);
    ok = ok && saveCrop(app.device, line, 2, out + "/title-line-time.png");

    pages.showTitlePage(TitlePageManager::PagePeakControl, false);
    PeakLevelControl* meter = static_cast<PeakLevelControl*>(screen.getControlByID(ControlPeakMeter));
    if (meter == nullptr)
        return false;
    // The two channels get different levels so that they can be told apart: 32768 is half of the
    // 65536 used for the full picture, 24000 about 37 percent of it.
    meter->setPeak(32768, 24000);
    screen.paint(false, false);
    ok = ok && saveCrop(app.device, line, 2, out + "/title-line-peak-half.png");
    meter->setPeak(65536, 65536);
    // Set before the paint, so the full-level picture also shows the heading in its other colour.
    pages.setPeakControlHeadingColor(TrackerConfig::colorRecordModeButtonText, false);
    screen.paint(false, false);
    return ok && saveCrop(app.device, line, 2, out + "/title-line-peak-full.png");
}

// A song with a different waveform on every channel, played by a controller
// whose mixer the picture steps itself.
struct ScopeSong : zt_test::ControllerSong
{
    // Instrument i owns the sample slot i * 16, so the third one (i = 2) uses slot 32, and all 120
    // entries of its note map point there. Whichever note a channel plays, it gets that
    // instrument's waveform.
    explicit ScopeSong(int channels) : ControllerSong(64, 1, channels)
    {
        m.header.insnum = 4;
        for (int i = 0; i < 4; i++) {
            addSample(i * 16, 4000, 1);
            TXMSample& s = m.smp[i * 16];
            for (zp_uint32 k = 0; k < s.samplen; k++) {
                // The square, saw and sine repeat every 16 sample points. All four waveforms stay
                // within a signed byte: the saw runs from -105 at phase 0 to 105 at phase 15, and
                // the noise from -80 to 79.
                const int phase = static_cast<int>(k % 16);
                int v = 0;
                switch (i) {
                case 0: v = phase < 8 ? 90 : -90; break;                         // square
                case 1: v = phase * 14 - 105; break;                             // saw
                case 2: v = static_cast<int>(110.0 * std::sin(k * 2 * M_PI / 16)); break;
                default: v = ((k * 1103515245u + 12345u) >> 16) % 160 - 80; break; // noise
                }
                // Goes through the signed type first, so a negative value keeps its bit pattern in
                // the unsigned storage: -90 is stored as 166.
                s.sample[k] = static_cast<zp_ubyte>(static_cast<zp_sbyte>(v));
            }
            s.postProcessSamples();
            TXMInstrument& ins = m.instr[i];
            ins.samp = 1;
            for (int n = 0; n < 120; n++)
                ins.snum[n] = static_cast<zp_sword>(i * 16);
        }
        // Steps of 5 within 24 give up to 24 channels different notes, from 49 to 72, while the
        // four instruments take turns. Channel 5 gets note 49 + 25 % 24 = 50 and instrument 2.
        for (int c = 0; c < channels; c++)
            set({{0, c, 49 + (c * 5) % 24, 1 + c % 4, 0, 0, 0, 0}}, 0);
    }
};

// The three appearances of one channel count read the same controller, which is not advanced
// between them, so they differ only in drawing style. Each gets a new device and control.
bool scopes(const std::string& out)
{
    const char* const names[] = {"dots", "solid", "smooth"};
    bool ok = true;
    for (int channels : {8, 18}) {
        ScopeSong song(channels);
        zt_test::ControllerRig rig(song.m);
        // All zero, so the controller starts with no channel muted; the mute marks in the pictures
        // are set on the control alone.
        const kw_uint8 mute[32] = {};
        rig.controller.playSong(0, 0, mute);
        rig.advance(6);
        for (int appearance = 0; appearance < 3; appearance++) {
            KwDisplayDeviceMemory device(320, 240, 32);
            KwScreen screen(&device, nullptr);
            ScopesControl* s = new ScopesControl(ControlScopes, &screen, nullptr, KwPoint(0, 0), KwSize(294, 64), true);
            s->setColor(TrackerConfig::colorThemeMain);
            screen.addControl(s);
            s->attachSource(&rig.controller);
            s->setNumChannels(channels);
            s->setAppearance(appearance);
            // Marks are placed near both ends of the channel range: with 8 channels, 2 and 5 are
            // muted and 0 and 7 recording; with 18, 2 and 15 are muted and 0 and 17 recording.
            s->setMuteFlag(2, true);
            s->setMuteFlag(channels - 3, true);
            s->setRecordFlag(0, true);
            s->setRecordFlag(channels - 1, true);
            screen.paintControl(s, false);
            ok = ok && saveCrop(device, KwRect(0, 0, 294, 64), 2,
                                out + "/scopes-" + std::to_string(channels) + "-" + names[appearance] + ".png");
        }
    }
    return ok;
}

// Stands in for the real tick count while the about page is drawn, so the animation advances by
// the same steps however fast the machine is.
kw_uint32 aboutClock = 1000;
kw_uint32 aboutTicks()
{
    return aboutClock;
}

// The fixed seed makes values drawn from rand() repeat from run to run. The only early return
// comes before the tick source is replaced, so every path that installs it also reaches the line
// that resets it.
bool about(const std::string& out)
{
    uishot::Application app(320, 240);
    std::srand(2026);
    KwControl* button = app.screen.getControlByID(ButtonAbout);
    if (button == nullptr)
        return false;
    // Must come before the click, so that the page takes its first time from the same clock as its
    // later frames.
    KwSetTickSource(aboutTicks);
    app.click(ContainerMainOptions, ButtonAbout);
    KwControl* fx = app.screen.getControlByID(SectionAbout::ControlAnimation);
    bool ok = fx != nullptr && fx->isVisible();
    // A few seconds in, so that the stars have spread and the text has come in.
    for (int i = 0; ok && i < 100; i++) {
        // 100 steps of 40 move the clock on by 4000 ticks. The animation control is painted at
        // each step, so it passes through all the frames between and does not jump to the end.
        aboutClock += 40;
        app.screen.paintControl(fx, false);
    }
    app.screen.paint(false, false);
    ok = ok && uishot::savePicture(app.device, out + "/about-page.png");
    KwSetTickSource(nullptr);
    return ok;
}

} // namespace

bool viewShots(const std::string& out)
{
    return titleLine(out) && scopes(out) && about(out);
}
