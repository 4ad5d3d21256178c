// modtool: a developer's view of the player library from the command line.
//   modtool info FILE    load through XModule::loadModule and print the header
//   modtool save FILE OUT  write the loaded module as XM, or MOD for OUT ending in .mod
//   modtool render FILE OUT.wav [--rate N] [--resampler N] [--mode N] [--start O] [--end O]
//   modtool length FILE [--rate N]
//   modtool bench FILE [--resampler N] [--rate N] [--repeat K]
//   modtool digest FILE  one hash per part of the loaded module
//   modtool dump FILE [PATTERN ...]  the order list and pattern cells
//   modtool unpack FILE OUT [--hint N]  unpack an archive or packed file
#include "Commands.h"
#include "module/XModule.h"

#include <cstdio>
#include <cstring>
#include <memory>

int saveCommand(int argc, char** argv); // save.cpp

namespace {

int usage()
{
    std::fprintf(stderr, "usage: modtool info FILE\n       modtool save FILE OUT\n"
                         "       modtool render|length|bench|digest FILE ...\n       modtool dump FILE [PATTERN ...]\n"
                         "       modtool unpack FILE OUT [--hint N]\n       modtool instruments FILE\n");
    return 2;
}

int info(int argc, char** argv)
{
    if (argc != 1)
        return usage();
    auto module = std::make_unique<XModule>();
    const zp_sint32 result = module->loadModule(argv[0]);
    std::printf("result: %d\n", (int)result);
    if (result != Results::Success) {
        std::fprintf(stderr, "modtool: cannot load %s (%s)\n", argv[0], loadFailureReason(argv[0], result));
        return 1;
    }
    const TXMHeader& h = module->header;
    char title[33];
    XModule::convertStr(title, h.name, 32, true);
    std::printf("type: %d\n", (int)module->type);
    std::printf("title: %s\n", title);
    std::printf("channels: %u\n", (unsigned)h.channum);
    std::printf("orders: %u\n", (unsigned)h.ordnum);
    std::printf("patterns: %u\n", (unsigned)h.patnum);
    std::printf("instruments: %u\n", (unsigned)h.insnum);
    std::printf("samples: %u\n", (unsigned)h.smpnum);
    std::printf("restart: %u\n", (unsigned)h.restart);
    std::printf("bpm: %u\n", (unsigned)h.bpm);
    std::printf("speed: %u\n", (unsigned)h.tempo);
    std::printf("linear: %u\n", (unsigned)(h.freqtab & 1));
    return 0;
}

struct Command
{
    const char* name;
    int (*run)(int argc, char** argv);
};

const Command commands[] = {
    {"info", info},
    {"save", saveCommand},
    {"render", runRender},
    {"length", runLength},
    {"bench", runBench},
    {"digest", runDigest},
    {"dump", runDump},
    {"unpack", runUnpack},
    {"instruments", runInstruments},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    for (const Command& c : commands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    return usage();
}
