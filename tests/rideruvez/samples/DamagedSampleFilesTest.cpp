// Truncated and byte-flipped sample and instrument files fail cleanly (or load
// what they hold); under the sanitizer build this also proves no memory fault.
#include "samples/SampleLoaderGeneric.h"
#include "formats/XIInstrument.h"

#include "support/NativeFormatsSupport.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace zt_formats;
using zt_test::TempFile;

namespace {

// A directory that can't be opened gives an empty list, not an error, and it is left to damage to
// fail on that. Names that start with a dot are skipped, which covers the entries for the
// directory itself and its parent.
std::vector<std::string> seedFiles(const std::string& target)
{
    std::vector<std::string> files;
    const std::string dir = std::string(ZT_SOURCE_DIR) + "/fuzz/seeds/" + target;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// Every cut and a byte flip at about 150 places of each file.
template <typename Try>
void damage(const std::vector<std::string>& files, Try tryLoad)
{
    // Without this check, missing seeds would let the test pass with nothing tried.
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) {
        const Bytes original = TempFile::readFile(path);
        ASSERT_FALSE(original.empty()) << path;
        // The added 1 keeps the step from being 0 for small files. A file of 100 bytes is damaged
        // at each offset, one of 3000 bytes at every 21st, which makes 143 places.
        const size_t step = original.size() / 150 + 1;
        for (size_t n = 0; n < original.size(); n += step) {
            TempFile cut(".bin"), flip(".bin");
            ASSERT_TRUE(cut.write(Bytes(original.begin(), original.begin() + n)));
            tryLoad(cut.path(), path + " cut at " + std::to_string(n));
            Bytes flipped = original;
            // Inverting all eight bits makes sure that the byte changes, whatever it was.
            flipped[n] ^= 0xFF;
            ASSERT_TRUE(flip.write(flipped));
            tryLoad(flip.path(), path + " flipped at " + std::to_string(n));
        }
    }
}

} // namespace

TEST(DamagedFiles, SampleFiles)
{
    std::vector<std::string> files;
    for (const char* target : {"sample_wav", "sample_aiff", "sample_iff"})
        for (const std::string& f : seedFiles(target))
            files.push_back(f);
    // One module serves all the damaged files, so slot 1 is loaded again and again over what
    // earlier files left there.
    auto m = std::make_unique<XModule>();
    m->createEmptySong();
    damage(files, [&](const char* path, const std::string& what) {
        SampleLoaderGeneric g(path, *m);
        const int channels = g.getNumChannels();
        ASSERT_GE(channels, 0) << what;
        // Channel -1 is tried for each file. Channels 0 and 1 follow only when the loader reports
        // two.
        for (int channel = -1; channel < (channels == 2 ? 2 : 0); channel++) {
            const zp_sint32 r = g.loadSample(1, channel);
            ASSERT_TRUE(r == Results::Success || r == Results::Corrupt || r == Results::Unsupported) << what << ": " << r;
            if (r == 0) {
                // A load that claims success must leave a sample that can be processed and written
                // in both formats.
                m->smp[1].postProcessSamples();
                TempFile wav(".wav"), iff(".iff");
                ASSERT_EQ(g.saveSample(wav.path(), 1, SampleLoaderGeneric::OutputFiletypeWAV), 0) << what;
                ASSERT_EQ(g.saveSample(iff.path(), 1, SampleLoaderGeneric::OutputFiletypeIFF), 0) << what;
            }
        }
    });
}

TEST(DamagedFiles, Instruments)
{
    std::vector<std::string> files = seedFiles("instrument_xi");
    for (const std::string& f : seedFiles("instrument_gf1"))
        files.push_back(f);
    damage(files, [&](const char* path, const std::string& what) {
        XIInstrument ins;
        const zp_sint32 r = ins.load(path);
        ASSERT_TRUE(r == Results::Success || r == Results::Corrupt || r == Results::Unsupported) << what << ": " << r;
        // The bound is checked after failed loads as well, since a damaged count must not stay in
        // the object.
        ASSERT_LE(ins.numsamples, 16) << what;
        if (r == 0) {
            // Saving the copy and not the original puts the copy constructor to the test too.
            XIInstrument copy(ins);
            TempFile out(".xi");
            ASSERT_EQ(copy.save(out.path()), 0) << what;
        }
    });
}
