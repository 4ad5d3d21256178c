// links: tracker
// seeds: xm mod s3m it
// The document on arbitrary bytes: openSong (every reader, the conversion to
// XM), then, when it opened, a save in its own format and a reopen. A file
// that does not open must leave the document saving as before.
#include "document/ModuleEditor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string scratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-fuzz-doc-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        std::abort();
    return pattern;
}

bool writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = scratchDir();
    const std::string input = dir + "/input", saved = dir + "/saved", probe = dir + "/probe";
    if (!writeAll(input, data, size))
        return 0;

    ModuleEditor doc;
    doc.setTitle("fuzz", 20);
    doc.saveBackup(probe.c_str());
    if (!doc.openSong(input.c_str())) {
        // Untouched: still the song it was.
        char title[21];
        doc.getTitle(title, 20);
        if (std::strcmp(title, "fuzz") != 0)
            std::abort();
        return 0;
    }
    if (doc.saveSong(saved.c_str(), doc.getSaveType())) {
        ModuleEditor again;
        again.openSong(saved.c_str());
    }
    return 0;
}
