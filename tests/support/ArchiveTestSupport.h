// What the archive tests share: the real archives of ../shared/testdata, a
// private TMPDIR per test (so a test can see every file an unpacking leaves),
// outside programs as references, and modules generated to a given size.
#pragma once

#include "support/AmigaModules.h"

#include "core/KwString.h"
#include "front/Decompressor.h"
#include "front/UnpackOutput.h"
#include "module/XModule.h"
#include "system/System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zt_test {

using Bytes = std::vector<unsigned char>;

inline bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ZT_TESTDATA names the test data folder; otherwise shared/ beside the
// checkout (or beside the folder of worktrees).
inline std::string archivesDir()
{
    if (const char* d = std::getenv("ZT_TESTDATA"))
        return std::string(d) + "/archives";
    const std::string beside = std::string(ZT_SOURCE_DIR) + "/../shared/testdata";
    if (fileExists(beside))
        return beside + "/archives";
    return std::string(ZT_SOURCE_DIR) + "/../../shared/testdata/archives";
}

inline Bytes readBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

inline bool writeBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Runs a shell command; its standard output, or nothing when it failed.
inline bool runCapture(const std::string& command, Bytes& output)
{
    output.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        output.insert(output.end(), buf, buf + n);
    return pclose(p) == 0;
}

// Processor time of this process: the bombs' time bounds hold on a loaded
// machine too.
inline double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

inline bool haveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string shellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// A fresh TMPDIR for one test, removed with everything in it afterwards.
class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        hadTmp = tmp != nullptr;
        savedTmp = hadTmp ? tmp : "";
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/zt-unpack-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
        // Inputs go to a folder of their own, so that the temporary directory
        // holds only what the code under test creates.
        inputs = dir + "/in";
        ASSERT_EQ(mkdir(inputs.c_str(), 0700), 0);
        temp = dir + "/tmp";
        ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
        setenv("TMPDIR", temp.c_str(), 1);
    }

    void TearDown() override
    {
        if (hadTmp)
            setenv("TMPDIR", savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }

    // A file in the inputs folder.
    std::string input(const std::string& name, const Bytes& bytes)
    {
        const std::string path = inputs + "/" + name;
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    std::string inputPath(const std::string& name) const { return inputs + "/" + name; }

    // Copies a real archive into the inputs folder under a name of the
    // test's choice (ZIP is recognised by its extension).
    std::string realArchive(const std::string& name, const std::string& as = "")
    {
        const Bytes bytes = readBytes(archivesDir() + "/" + name);
        if (bytes.empty())
            return "";
        return input(as.empty() ? name : as, bytes);
    }

    // The names in the private temporary directory.
    std::vector<std::string> tempFiles() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(temp.c_str());
        if (!d)
            return names;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
        return names;
    }

    // Unpacks through the front the way the loading code does: a fresh
    // temporary file, then decompress. On success `out` holds the bytes and
    // the temporary file is deleted; on failure the file must be gone.
    bool unpack(const std::string& source, Bytes& out, DecompressorBase::Hints hint = DecompressorBase::HintAll)
    {
        out.clear();
        const KwString tempName = System::getTempFileName();
        EXPECT_FALSE(tempName.isEmpty());
        Decompressor front{KwString(source.c_str())};
        const bool ok = front.decompress(tempName, hint);
        if (!ok) {
            EXPECT_FALSE(fileExists(tempName.getStrBuffer())) << "a failed unpacking left its output";
            return false;
        }
        struct stat st;
        EXPECT_EQ(stat(tempName.getStrBuffer(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the output must stay private";
        out = readBytes(tempName.getStrBuffer());
        EXPECT_TRUE(DecompressorBase::removeFile(tempName));
        return true;
    }

    std::string dir, inputs, temp;
    bool hadTmp = false;
    std::string savedTmp;
};

// The head of a valid four-channel MOD, then `size` bytes in all: sample-like
// data (a few waves with a little noise) compresses as real modules do.
inline Bytes makeModule(size_t size, unsigned seed = 1)
{
    ModFile mod("M.K.", 4, 1, {AmigaSample{32768}});
    Bytes bytes = mod.bytes;
    uint32_t state = seed * 2654435761u + 1;
    double phase = 0, step = 0.05;
    while (bytes.size() < size) {
        state = state * 1664525u + 1013904223u;
        if ((state >> 24) == 0)
            step = 0.01 + (state >> 8 & 0xFF) / 1024.0;
        phase += step;
        const int wave = (int)(60 * ((phase - (int)phase) * 2 - 1)) + (int)(state >> 29);
        bytes.push_back((unsigned char)wave);
    }
    bytes.resize(size);
    return bytes;
}

inline Bytes textBytes(size_t size)
{
    const std::string line = "This archive holds no music, only these words. ";
    Bytes bytes;
    while (bytes.size() < size)
        bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.resize(size);
    return bytes;
}

inline bool isModule(const Bytes& bytes)
{
    unsigned char head[XModule::IdentifyBufferSize] = {};
    std::copy(bytes.begin(), bytes.begin() + (bytes.size() < sizeof head ? bytes.size() : sizeof head), head);
    return XModule::identifyModule(head, (zp_uint32)bytes.size()) != nullptr;
}

} // namespace zt_test
