// The subcommands of modtool, one source file each.
#pragma once

#include "module/XMFile.h"
#include "module/XModule.h"
#include "player/PlayerGeneric.h"

#include <cstdio>
#include <memory>

int runRender(int argc, char** argv);
int runLength(int argc, char** argv);
int runBench(int argc, char** argv);
int runDigest(int argc, char** argv);
int runDump(int argc, char** argv);
int runUnpack(int argc, char** argv);
int runInstruments(int argc, char** argv);

// Why the module at `path` did not load, in words.
inline const char* loadFailureReason(const char* path, zp_sint32 result)
{
    // The path form answers Unsupported for a file it cannot open too.
    if (result == Results::Unsupported && XMFile::isMissing(path))
        return "file not found";
    return result == Results::UnknownFormat ? "no reader knows it"
           : result == Results::Unsupported ? "unsupported variant or unreadable"
           : result == Results::Corrupt     ? "bad data or out of memory"
                                            : "failed";
}

// The module at `path`, or null after saying on stderr why it did not load.
inline std::unique_ptr<XModule> loadOrReport(const char* path)
{
    auto module = std::make_unique<XModule>();
    const zp_sint32 loaded = module->loadModule(path);
    if (loaded != Results::Success) {
        std::fprintf(stderr, "modtool: cannot load %s (result %d: %s)\n", path, (int)loaded,
                     loadFailureReason(path, loaded));
        return nullptr;
    }
    return module;
}

// How the render ended, for a song that does not end by itself.
inline void printRenderEnd(const PlayerGeneric& player)
{
    if (player.getLastRenderEnd() == PlayerGeneric::RenderRepeatsForever)
        std::printf("end: the song repeats itself for ever\n");
    else if (player.getLastRenderEnd() == PlayerGeneric::RenderReachedLimit)
        std::printf("end: stopped at the %d-second limit\n", (int)PlayerGeneric::MaxRenderSeconds);
}
