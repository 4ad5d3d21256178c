// Files the loading and saving tests hand the program: songs written by the
// document's own writers, PCM WAV samples, instruments saved from a sample,
// and a private TMPDIR to see that a load leaves nothing behind.
#pragma once

#include "document/ModuleEditor.h"
#include "module/XModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zt_test {

// Byte vectors are the common currency here: WAV images are built in memory, stored through the
// stdio helper, and loaded back into a song when an instrument is to be saved. The writers check
// themselves with ASSERT_TRUE, which returns from the helper alone, so the calling test runs on
// after a failure unless it looks for one. The temporary directory class changes the environment
// of the whole process, so nested objects must end in reverse order.
inline std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

inline bool putFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // An empty vector may have a null data(), so it skips fwrite and still leaves an empty file.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs after a short write too; it also reports errors met while
    // flushing buffered bytes.
    return std::fclose(f) == 0 && ok;
}

inline bool pathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Names come in directory order, unsorted, with dot files included; a directory that cannot be
// opened gives an empty list.
inline std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A 16-bit PCM WAV of `frames` frames, a rising ramp in every channel.
inline std::vector<unsigned char> wavBytes(int channels, int frames, int rate = 44100)
{
    const unsigned dataSize = static_cast<unsigned>(frames * channels * 2);
    std::vector<unsigned char> b(44 + dataSize, 0);
    // Writing byte by byte keeps the header little-endian on any host.
    auto put32 = [&b](size_t at, unsigned v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&b](size_t at, unsigned v) {
        b[at] = static_cast<unsigned char>(v);
        b[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    const char* riff = "RIFF";
    const char* wave = "WAVEfmt ";
    const char* data = "data";
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<unsigned char>(riff[i]);
    // The RIFF size leaves out its own first 8 bytes: 400 mono frames make 800 data bytes, so 836
    // here and a file of 844.
    put32(4, 36 + dataSize);
    for (int i = 0; i < 8; i++)
        b[8 + i] = static_cast<unsigned char>(wave[i]);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<unsigned>(channels));
    put32(24, static_cast<unsigned>(rate));
    put32(28, static_cast<unsigned>(rate * channels * 2));
    put16(32, static_cast<unsigned>(channels * 2));
    put16(34, 16);
    for (int i = 0; i < 4; i++)
        b[36 + i] = static_cast<unsigned char>(data[i]);
    put32(40, dataSize);
    // Each frame steps by 97 and each channel starts 3000 higher; the modulo keeps values within
    // -10000 to 9999. Channel 0 climbs from -10000 to 9982 at frame 206, then wraps to -9921.
    for (int f = 0; f < frames; f++)
        for (int c = 0; c < channels; c++)
            put16(44 + static_cast<size_t>((f * channels + c) * 2),
                  static_cast<unsigned>(static_cast<short>((f * 97 + c * 3000) % 20000 - 10000)));
    return b;
}

inline void writeWav(const std::string& path, int channels, int frames = 400)
{
    ASSERT_TRUE(putFile(path, wavBytes(channels, frames))) << path;
}

// A song of the document's writers: its title, channels, order list length
// and instrument count as given.
inline void writeSong(const std::string& path, ModuleEditor::ModSaveTypes type, const char* title = "Fixture",
                      zp_uword channels = 4, int orders = 2, int instruments = 0)
{
    ModuleEditor song;
    song.createNewSong(channels);
    song.getPattern(0, false);
    for (int i = 1; i < orders; i++)
        song.increaseSongLength();
    // Only tops up: a song that already has this many instruments keeps them all.
    for (int i = song.getModule()->header.insnum; i < instruments; i++)
        song.allocateInstrument();
    song.setTitle(title, 20);
    ASSERT_TRUE(song.saveSong(path.c_str(), type)) << path;
}

// An XI instrument holding one sample loaded from a WAV.
inline void writeInstrument(const std::string& path, const std::string& scratchWav, const char* name = "Fixture ins")
{
    // The scratch WAV stays on disk afterwards.
    writeWav(scratchWav, 1);
    ModuleEditor song;
    song.createNewSong(4);
    ASSERT_TRUE(song.loadSample(scratchWav.c_str(), 0, 0, 0));
    song.setInstrumentName(0, name, 22);
    ASSERT_TRUE(song.saveInstrument(path.c_str(), 0)) << path;
}

// TMPDIR points at a directory of its own while the object lives.
class PrivateTempDir
{
public:
    explicit PrivateTempDir(const std::string& dir)
        : path(dir)
    {
        const char* old = std::getenv("TMPDIR");
        had = old != nullptr;
        // A copy, because setenv may invalidate the pointer getenv returned.
        saved = had ? old : "";
        // The result is ignored, so an existing directory is used as it is.
        mkdir(dir.c_str(), 0700);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~PrivateTempDir()
    {
        // Unset and set-but-empty are different states, hence the flag beside the saved text. The
        // directory itself is not removed.
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    std::vector<std::string> leftovers() const { return namesIn(path); }

    std::string path;

private:
    bool had;
    std::string saved;
};

} // namespace zt_test
