// The subcommands of modtool, one source file each.
#pragma once

#include "module/XModule.h"

#include <cstdio>
#include <memory>

int runRender(int argc, char** argv);
int runLength(int argc, char** argv);
int runBench(int argc, char** argv);
int runDigest(int argc, char** argv);
int runDump(int argc, char** argv);
int runUnpack(int argc, char** argv);
int runInstruments(int argc, char** argv);

// The module at `path`, or null after saying on stderr why it did not load.
inline std::unique_ptr<XModule> loadOrReport(const char* path)
{
    auto module = std::make_unique<XModule>();
    const zp_sint32 loaded = module->loadModule(path);
    if (loaded != Results::Success) {
        const char* why = loaded == Results::UnknownFormat ? "no reader knows it"
                          : loaded == Results::Unsupported ? "unsupported variant or unreadable"
                          : loaded == Results::Corrupt     ? "bad data or out of memory"
                                                           : "failed";
        std::fprintf(stderr, "modtool: cannot load %s (result %d: %s)\n", path, (int)loaded, why);
        return nullptr;
    }
    return module;
}
