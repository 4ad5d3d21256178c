// modtool instruments prints the fade-out an instrument's notes take: an XM
// instrument's lives on its samples (twice the header's value), an Impulse
// Tracker instrument's on the instrument.
#include "support/ITFile.h"
#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"
#include "support/XMBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using zt_formats::run;
using zt_test::TempFile;

namespace {

std::string modtool()
{
    const char* env = std::getenv("ZT_BIN");
    return std::string(env ? env : ZT_BINARY_DIR "/bin") + "/modtool";
}

// The fade-out of every "instrument" line modtool prints.
std::vector<unsigned> fadeouts(const zt_test::Bytes& file, const char* suffix)
{
    TempFile f(suffix);
    EXPECT_TRUE(f.write(file));
    std::istringstream out(run("'" + modtool() + "' instruments '" + f.path() + "'"));
    std::vector<unsigned> found;
    std::string word;
    while (out >> word)
        if (word == "fadeout") {
            unsigned v = 0;
            out >> v;
            found.push_back(v);
        }
    return found;
}

zt_test::XMInstrumentDesc xmInstrument(uint16_t fadeout, int samples)
{
    zt_test::XMInstrumentDesc ins;
    ins.fadeout = fadeout;
    for (int k = 0; k < samples; k++) {
        zt_test::XMSampleDesc s;
        s.length = 4;
        s.data = zt_test::delta8({1, 2, 3, 4});
        ins.samples.push_back(s);
    }
    return ins;
}

} // namespace

TEST(ModtoolInstruments, PrintsTheFadeoutTheNotesTake)
{
    zt_test::XMSong xm;
    zt_test::XMPatternDesc pattern;
    xm.patterns = {pattern};
    // The header's 32767 and 4093, none, two samples sharing one, and an
    // instrument with no samples, whose header has no fade-out.
    xm.instruments = {xmInstrument(32767, 1), xmInstrument(4093, 1), xmInstrument(0, 1), xmInstrument(100, 2),
                      xmInstrument(0, 0)};
    EXPECT_EQ(fadeouts(zt_test::buildXM(xm), ".xm"), (std::vector<unsigned>{65534, 8186, 0, 200, 0}));

    // An Impulse Tracker instrument's own fade-out, 64 steps a unit, wins
    // over its sample's.
    zt_test::ModuleBytes instrument;
    instrument.text(0, "IMPI").le16(20, 100).reserve(554);
    for (unsigned k = 0; k < 120; k++)
        instrument.u8(64 + 2 * k, k).u8(65 + 2 * k, 1);
    zt_test::ITSample sample;
    sample.length = 4, sample.data = {1, 2, 3, 4};
    const zt_test::ITFile it({0}, {instrument.bytes}, {sample}, {{}});
    EXPECT_EQ(fadeouts(it.bytes, ".it"), (std::vector<unsigned>{6400}));
}
