// The WAV writer: placeholder and final headers, data, and a read-back by sox.
#include "mixer/MasterMixer.h"
#include "audio/WAVWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using zt_test::TempFile;

namespace {

// A file that cannot be opened gives an empty vector, which the unwritable-path test relies on.
std::vector<unsigned char> readAll(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

zp_uint32 dword(const std::vector<unsigned char>& b, size_t at)
{
    // The top byte is made unsigned before the shift, since a promoted int would run into its sign
    // bit for values of 0x80 and up.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (zp_uint32)b[at + 3] << 24;
}

// Different values left and right, so swapped or duplicated channels would show.
class Tone : public Mixable {
public:
    void mix(zp_sint32* b, zp_uint32 n) override
    {
        for (zp_uint32 i = 0; i < n; i++) {
            b[2 * i] += 1000;
            b[2 * i + 1] -= 2000;
        }
    }
};

// Returns what the command printed, without trailing newlines and spaces. A command that prints
// nothing gives an empty string, which is how a missing sox is noticed.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

TEST(WAVWriter, RenderOfThreeBuffers)
{
    TempFile file(".wav");
    {
        WAVWriter* writer = new WAVWriter(file.path());
        ASSERT_TRUE(writer->isOpen());
        EXPECT_STREQ(writer->getDriverID(), "WAVWriter");
        MasterMixer mixer(48000, 1024, 1, writer);
        Tone tone;
        mixer.addDevice(&tone, false);
        ASSERT_EQ(mixer.start(), 0);
        for (int i = 0; i < 3; i++)
            writer->advance();
        // Closing comes before the delete and the read-back, because the sizes in the header are
        // known only once all buffers are written.
        EXPECT_EQ(mixer.closeAudioDevice(), 0);
        delete writer;
    }
    const std::vector<unsigned char> b = readAll(file.path());
    // Three buffers of 1024 frames at 4 bytes are 12288 bytes, behind a 44-byte header.
    ASSERT_EQ(b.size(), 44u + 12288u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 + 12288.
    EXPECT_EQ(dword(b, 4), 12324u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(dword(b, 16), 16u);
    // Two 16-bit fields read as one dword: format 1 (PCM) in the low half, 2 channels in the high
    // half. Offset 32 pairs 4 bytes a frame with 16 bits a sample in the same way.
    EXPECT_EQ(dword(b, 20), 1u | 2u << 16);
    EXPECT_EQ(dword(b, 24), 48000u);
    EXPECT_EQ(dword(b, 28), 192000u);
    EXPECT_EQ(dword(b, 32), 4u | 16u << 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(dword(b, 40), 12288u);
    // The first frame: left in the low word, right in the high one. The cast to zp_uword turns
    // -2000 into 0xF830 before the shift.
    EXPECT_EQ(dword(b, 44), 1000u | (zp_uint32)(zp_uword)-2000 << 16);

    // The byte checks above have already run, so a machine without sox loses only this second
    // opinion.
    if (run("command -v sox").empty())
        GTEST_SKIP() << "sox is not installed";
    const std::string q = std::string("'") + file.path() + "'";
    EXPECT_EQ(run("sox --i -r " + q), "48000");
    EXPECT_EQ(run("sox --i -c " + q), "2");
    EXPECT_EQ(run("sox --i -b " + q), "16");
    EXPECT_EQ(run("sox --i -s " + q), "3072");
    EXPECT_EQ(run("sox --i -e " + q), "Signed Integer PCM");
}

TEST(WAVWriter, PlaceholderHeader)
{
    // With or without closeDevice(), a writer that was never initialised must leave the same
    // valid, empty file at 44100 Hz.
    for (bool closed : {false, true}) {
        TempFile file(".wav");
        {
            WAVWriter writer(file.path());
            ASSERT_TRUE(writer.isOpen());
            if (closed) {
                EXPECT_EQ(writer.closeDevice(), 0);
            }
        }
        const std::vector<unsigned char> b = readAll(file.path());
        ASSERT_EQ(b.size(), 44u);
        EXPECT_EQ(dword(b, 4), 36u);
        EXPECT_EQ(dword(b, 24), 44100u);
        EXPECT_EQ(dword(b, 28), 176400u);
        EXPECT_EQ(dword(b, 40), 0u);
    }
}

TEST(WAVWriter, UnwritablePath)
{
    const char* path = "/nonexistent-directory-zt/out.wav";
    WAVWriter writer(path);
    EXPECT_FALSE(writer.isOpen());
    // Calls after a failed open must be harmless; closeDevice() is where the failure is reported.
    writer.initDevice(64, 44100, nullptr);
    writer.advance();
    EXPECT_EQ(writer.closeDevice(), -1);
    EXPECT_TRUE(readAll(path).empty());
}
