// A sample file that says it is WAV, AIFF or IFF but is damaged or holds no
// sound, loaded by the user into the slot the samples section shows: through
// its Load button or dropped on the window, the load says it failed and the
// slot keeps its sample, as the section shows it. A stereo file of any of the
// three asks which side to load, and loads that side or the mix; one of more
// channels is refused so, without a question.
#include "SamplesRig.h"

#include "dialogs/KwMessageBoxContainer.h"
#include "sample/SectionSamples.h"
#include "samples/SampleLoaderGeneric.h"
#include "shell/dialogs/DialogChannelSelector.h"
#include "support/PanelScript.h"
#include "support/TempFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace sample_test;

namespace {

typedef std::vector<unsigned char> Bytes;
typedef SectionSamples S;

// The lines of the application's message box, joined by "\n"; empty when
// none is up.
std::string boxText(SamplesRig& rig)
{
    return zt_test::applicationBoxText(*rig.tracker, rig.screen);
}

void be32(Bytes& b, zp_uint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((unsigned char)(v >> shift));
}

Bytes text(const char* t)
{
    return Bytes(t, t + std::strlen(t));
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A FORM of one chunk, big-endian as IFF and AIFF files are.
Bytes formOfOne(const char* type, const char* chunk, const Bytes& content)
{
    Bytes inner = text(chunk);
    be32(inner, (zp_uint32)content.size());
    inner = inner + content;
    Bytes b = text("FORM");
    be32(b, (zp_uint32)(4 + inner.size()));
    return b + text(type) + inner;
}

bool haveSox()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

bool sox(const std::string& args)
{
    return std::system(("sox -V1 " + args + " 2>/dev/null").c_str()) == 0;
}

std::string quoted(const zt_test::TempFile& f)
{
    return "'" + std::string(f.path()) + "'";
}

// The question a stereo file's load asks: the selector's rows.
std::vector<std::string> selectorRows(SamplesRig& rig)
{
    std::vector<std::string> rows;
    KwDialogBase* dialog = rig.tracker->dialog;
    if (dialog == nullptr || rig.screen.getModalControl() != dialog->getMessageBoxContainer())
        return rows;
    KwListBox* list = static_cast<DialogChannelSelector*>(dialog)->getListBox();
    for (kw_int32 i = 0; i < list->getNumItems(); i++)
        rows.push_back(list->getItem(i)->getStrBuffer());
    return rows;
}

KwControl* selectorButton(SamplesRig& rig, kw_int32 id)
{
    return rig.tracker->dialog->getMessageBoxContainer()->getControlByID(id);
}

// The file loaded by the user into the section's slot, through the Load
// button or dropped on the window.
void loadAsTheUser(SamplesRig& rig, zt_test::PanelScript& panels, const std::string& path, bool dropped)
{
    if (dropped) {
        rig.drop(path);
    } else {
        const std::string folder = path.substr(0, path.rfind('/'));
        panels.choose(folder, path.substr(folder.size() + 1));
        rig.clickButton(S::ButtonLoad);
    }
}

// The file refused after the user's steps: the error box, and the slot with
// the rig's sine as it was. A stereo file's question is answered with Mix.
void expectRefused(const std::string& what, const char* suffix, const Bytes& content, bool stereo, bool dropped)
{
    SamplesRig rig;
    std::memcpy(rig.sample->name, "sine", 5);
    const zp_ubyte* data = rig.sample->sample;
    const Values before = valuesOf(*rig.sample);
    zt_test::TempFile file(suffix);
    ASSERT_TRUE(file.write(content)) << what;

    zt_test::PanelScript panels;
    loadAsTheUser(rig, panels, file.path(), dropped);
    if (stereo) {
        ASSERT_EQ(selectorRows(rig), (std::vector<std::string>{"Left", "Right"})) << what;
        rig.click(selectorButton(rig, DialogChannelSelector::ButtonMix));
    }
    EXPECT_EQ(panels.unexpected, 0) << what;
    EXPECT_EQ(panels.pending(), 0u) << what;
    EXPECT_EQ(boxText(rig), "Error while loading/unknown format") << what;
    rig.screen.setModalControl(nullptr, false);

    EXPECT_EQ(rig.sample->sample, data) << what;
    EXPECT_EQ(rig.sample->samplen, 4000u) << what;
    EXPECT_EQ(valuesOf(*rig.sample), before) << what;
    EXPECT_STREQ(rig.sample->name, "sine") << what;
    EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("00000FA0")) << what;
    EXPECT_EQ(rig.sectionText(S::TextRepeat)->getText(), KwString("000003E8")) << what;
    EXPECT_FALSE(rig.tracker->moduleEditor->hasChanged()) << what;
}

} // namespace

TEST(SectionSamplesLoad, ADamagedSampleFileIsRefusedAndTheSlotKeepsItsSample)
{
    // 8-bit mono at 8000 Hz: the fmt chunk of a WAV file.
    const Bytes fmt = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};
    const Bytes comm = {0, 1, 0, 0, 0, 4, 0, 8, 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0};
    const struct
    {
        const char* what;
        const char* suffix;
        Bytes file;
    } files[] = {
        {"RIFF WAVE and 8 bytes of junk, no fmt chunk", ".wav",
         text("RIFF") + Bytes{12, 0, 0, 0} + text("WAVEjunkjunk")},
        {"a WAV header whose data chunk the file holds none of", ".wav",
         text("RIFF") + Bytes{36, 0, 0, 0} + text("WAVE") + fmt + text("data") + Bytes{0xE8, 3, 0, 0}},
        {"AIFF without its sound chunk", ".aiff", formOfOne("AIFF", "COMM", comm)},
        {"8SVX without its body", ".iff", formOfOne("8SVX", "VHDR", Bytes(20, 0))},
    };
    for (bool dropped : {false, true})
        for (const auto& f : files)
            expectRefused(std::string(f.what) + (dropped ? ", dropped" : ", loaded"), f.suffix, f.file, false,
                          dropped);
}

TEST(SectionSamplesLoad, AFileWithoutSoundIsRefusedAndTheSlotKeepsItsSample)
{
    const Bytes fmt = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0};
    // oneShotHiSamples 1000 at 8363 Hz.
    const Bytes vhdr = {0, 0, 3, 0xE8, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0xAB, 1, 0, 0, 1, 0, 0};
    struct File
    {
        std::string what;
        const char* suffix;
        Bytes file;
        bool stereo;
    };
    std::vector<File> files = {
        {"a WAV file whose data chunk is empty", ".wav",
         text("RIFF") + Bytes{36, 0, 0, 0} + text("WAVE") + fmt + text("data") + Bytes{0, 0, 0, 0}, false},
        {"an 8SVX file whose VHDR declares 1000 frames and whose BODY is empty", ".iff",
         formOfOne("8SVX", "VHDR", vhdr) + text("BODY") + Bytes{0, 0, 0, 0}, false},
        {"an empty file", ".raw", {}, false},
    };
    if (haveSox()) {
        // sox writes these without a frame.
        const struct
        {
            const char* what;
            const char* suffix;
            int channels;
        } made[] = {{"sox: an AIFF file of 0 frames", ".aiff", 1},
                    {"sox: a WAV file of 0 frames", ".wav", 1},
                    {"sox: an 8SVX file of 0 frames", ".8svx", 1},
                    {"sox: a stereo 8SVX file of 0 frames", ".8svx", 2},
                    {"sox: a stereo AIFF file of 0 frames", ".aiff", 2}};
        for (const auto& m : made) {
            zt_test::TempFile f(m.suffix);
            ASSERT_TRUE(sox("-n -r 8000 -b 8 -c " + std::to_string(m.channels) + " " + quoted(f) + " trim 0 0"));
            files.push_back({m.what, m.suffix, f.read(), m.channels == 2});
        }
    }
    for (bool dropped : {false, true}) {
        for (const File& f : files) {
            // No drop of a file without a header reaches a sample reader.
            if (dropped && f.file.empty())
                continue;
            expectRefused(f.what + (dropped ? ", dropped" : ", loaded"), f.suffix, f.file, f.stereo, dropped);
        }
    }
}

TEST(SectionSamplesLoad, AStereo8SVXAsksForItsSideAsAStereoWAVOrAIFFDoes)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    for (const char* suffix : {".wav", ".aiff", ".8svx"}) {
        // A different sound on each side, and each side alone in a file of its own.
        zt_test::TempFile stereo(suffix), left(suffix), right(suffix);
        ASSERT_TRUE(sox("-n -r 8000 -b 8 -c 2 " + quoted(stereo) + " synth 0.05 sine 300 square 170")) << suffix;
        ASSERT_TRUE(sox(quoted(stereo) + " " + quoted(left) + " remix 1")) << suffix;
        ASSERT_TRUE(sox(quoted(stereo) + " " + quoted(right) + " remix 2")) << suffix;
        auto scratch = std::make_unique<XModule>();
        scratch->createEmptySong();
        auto valuesIn = [&](const zt_test::TempFile& f) {
            SampleLoaderGeneric g(f.path(), *scratch);
            EXPECT_EQ(g.loadSample(0, 0), 0) << f.path();
            return valuesOf(scratch->smp[0]);
        };
        const Values l = valuesIn(left), r = valuesIn(right);
        ASSERT_EQ(l.size(), 400u) << suffix << ": 0.05 s at 8000 Hz";
        ASSERT_EQ(r.size(), l.size()) << suffix;
        ASSERT_NE(l, r) << suffix;
        Values mix(l.size());
        for (size_t i = 0; i < l.size(); i++)
            mix[i] = (l[i] + r[i]) >> 1;

        const struct
        {
            const char* answer;
            kw_int32 row;
            const Values& values;
        } answers[] = {{"Left, Ok", 0, l}, {"Right, Ok", 1, r}, {"Mix", -1, mix}};
        for (bool dropped : {false, true}) {
            for (const auto& a : answers) {
                const std::string what = std::string(suffix) + ", " + a.answer + (dropped ? ", dropped" : ", loaded");
                SamplesRig rig;
                zt_test::PanelScript panels;
                loadAsTheUser(rig, panels, stereo.path(), dropped);
                ASSERT_EQ(selectorRows(rig), (std::vector<std::string>{"Left", "Right"})) << what;
                if (a.row < 0) {
                    rig.click(selectorButton(rig, DialogChannelSelector::ButtonMix));
                } else {
                    rig.clickRow(static_cast<DialogChannelSelector*>(rig.tracker->dialog)->getListBox(), a.row);
                    rig.click(selectorButton(rig, KwDialogBase::ButtonOkay));
                }
                EXPECT_EQ(panels.unexpected, 0) << what;
                EXPECT_EQ(rig.screen.getModalControl(), nullptr) << what << ": no error box";
                EXPECT_TRUE(rig.tracker->loadSucceeded) << what;
                EXPECT_EQ(valuesOf(*rig.sample), a.values) << what;
                EXPECT_EQ(rig.sectionText(S::TextLength)->getText(), KwString("00000190")) << what;
                EXPECT_TRUE(rig.tracker->moduleEditor->hasChanged()) << what;
            }
        }
    }
}

TEST(SectionSamplesLoad, AFileOfMoreChannelsThanTwoIsRefusedAsAWAVOfAsManyIs)
{
    if (!haveSox())
        GTEST_SKIP() << "sox missing";
    // sox writes no 8SVX file of six channels, and one of three it marks and
    // reads as mono.
    const struct
    {
        const char* suffix;
        int channels;
    } made[] = {{".wav", 3},  {".wav", 4},  {".wav", 6},  {".aiff", 3}, {".aiff", 4},
                {".aiff", 6}, {".aifc", 4}, {".aifc", 6}, {".8svx", 4}};
    for (const auto& m : made) {
        zt_test::TempFile f(m.suffix);
        ASSERT_TRUE(sox("-n -r 8000 -b 8 -c " + std::to_string(m.channels) + " " + quoted(f) + " synth 0.05 sine 300"))
            << m.suffix << " " << m.channels;
        const Bytes file = f.read();
        for (bool dropped : {false, true})
            expectRefused(std::string(m.suffix) + ", " + std::to_string(m.channels) + " channels" +
                              (dropped ? ", dropped" : ", loaded"),
                          m.suffix, file, false, dropped);
    }
}
