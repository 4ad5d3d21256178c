// What the unpacking fuzz targets share: a private scratch folder for the
// files the kinds read and write, made once per process.
#pragma once

#include "core/KwString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zt_fuzz {

inline const std::string& scratch()
{
    static std::string dir;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        dir = pattern;
    }
    return dir;
}

// Writes the input to a file of the scratch folder under `name`.
inline KwString inputFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = scratch() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return KwString(path.c_str());
}

inline KwString outputFile()
{
    return KwString((scratch() + "/out").c_str());
}

} // namespace zt_fuzz
