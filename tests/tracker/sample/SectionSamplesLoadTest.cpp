// A sample file that says it is WAV, AIFF or IFF but is damaged, loaded by
// the user into the slot the samples section shows: through its Load button
// or dropped on the window, the load says it failed and the slot keeps its
// sample, as the section shows it.
#include "SamplesRig.h"

#include "dialogs/KwMessageBoxContainer.h"
#include "sample/SectionSamples.h"
#include "support/PanelScript.h"
#include "support/TempFile.h"

#include <cstring>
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
    for (bool dropped : {false, true}) {
        for (const auto& f : files) {
            const std::string what = std::string(f.what) + (dropped ? ", dropped" : ", loaded");
            SamplesRig rig;
            std::memcpy(rig.sample->name, "sine", 5);
            const zp_ubyte* data = rig.sample->sample;
            const Values before = valuesOf(*rig.sample);
            zt_test::TempFile file(f.suffix);
            ASSERT_TRUE(file.write(f.file)) << what;
            const std::string path = file.path();
            const std::string folder = path.substr(0, path.rfind('/'));

            zt_test::PanelScript panels;
            if (dropped) {
                rig.drop(path);
            } else {
                panels.choose(folder, path.substr(folder.size() + 1));
                rig.clickButton(S::ButtonLoad);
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
        }
    }
}
