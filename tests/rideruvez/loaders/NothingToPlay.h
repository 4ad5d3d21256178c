// The readers' rule that a file holding nothing its song plays is no song,
// checked alike for every reader: a signature followed by a header of zeros,
// and the head of a real song cut before the patterns it plays, loaded as
// minutes of silence; other players refuse them.
#pragma once

#include "module/XModule.h"
#include "support/Corpus.h"
#include "support/MemoryFile.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zt_test {

// `head` followed by zeros to `size` bytes (or cut to it).
inline std::vector<unsigned char> withZeros(std::vector<unsigned char> head, size_t size)
{
    head.resize(size, 0);
    return head;
}

// What the registry makes of the bytes: Success, or the result of a refusal.
inline zp_sint32 registryLoad(const std::vector<unsigned char>& bytes)
{
    MemoryFile f(bytes);
    auto m = std::make_unique<XModule>();
    return m->loadModule(f);
}

struct HeadCut {
    size_t size;
    bool song;   // it holds something its song plays and loads
};

// The heads of the file at `path` cut to each size load through the registry,
// or are refused, as each case says. False when the file is not there (the
// caller skips).
inline bool expectHeadCuts(const std::string& path, const std::vector<HeadCut>& cuts)
{
    const std::vector<unsigned char> whole = TempFile::readFile(path);
    if (whole.empty())
        return false;
    for (const HeadCut& c : cuts) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + (long)std::min(c.size, whole.size()));
        const zp_sint32 r = registryLoad(cut);
        if (c.song)
            EXPECT_EQ(r, Results::Success) << path << " cut to " << c.size << " bytes";
        else
            EXPECT_NE(r, Results::Success) << path << " cut to " << c.size << " bytes holds nothing to play";
    }
    return true;
}

// The same for a module of the test data ("gdm", "3d_foot.gdm").
inline bool expectTestdataHeadCuts(const std::string& folder, const std::string& name, const std::vector<HeadCut>& cuts)
{
    return expectHeadCuts(testdataDir() + "/modules/" + folder + "/" + name, cuts);
}

} // namespace zt_test
