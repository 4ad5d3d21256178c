// modtool instruments FILE: per instrument its sample count and the fade-out
// its notes take (what the volume falls by per tick after key-off, of 65536),
// its note-to-sample map (the module's sample index per note, -1 none) and
// the volume and panning envelopes of its lowest sample: count, sustain, loop
// start and end, type bits, then the points.
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "module/XModule.h"

namespace {

void printEnvelope(const char* kind, const TEnvelope* e)
{
    if (e == nullptr) {
        std::printf("%s none\n", kind);
        return;
    }
    std::printf("%s num %u sustain %u loop %u %u type %u points", kind, (unsigned)e->num, (unsigned)e->sustain,
                (unsigned)e->loops, (unsigned)e->loope, (unsigned)e->type);
    for (int i = 0; i < e->num && i < 256; i++)
        std::printf(" %u,%u", (unsigned)e->env[i][0], (unsigned)e->env[i][1]);
    std::printf("\n");
}

} // namespace

int runInstruments(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: modtool instruments FILE\n");
        return 2;
    }
    const std::unique_ptr<XModule> module = loadOrReport(argv[0]);
    if (!module)
        return 1;
    for (int i = 0; i < module->header.insnum && i < XModule::MAXINSTRUMENTS; i++) {
        const TXMInstrument& ins = module->instr[i];
        // The envelopes and, but in Impulse-style instruments, the fade-out
        // hang on the samples; those of the lowest sample the map names (an
        // XM instrument's samples share them).
        int first = -1;
        for (int n = 0; n < 96; n++)
            if (ins.snum[n] >= 0 && (first < 0 || ins.snum[n] < first))
                first = ins.snum[n];
        const TXMSample* s = first >= 0 && first < XModule::MAXSAMPLES ? &module->smp[first] : nullptr;
        const bool ownFadeout = (ins.flags & TXMInstrument::OwnFadeout) != 0;
        const unsigned fadeout = ownFadeout ? ins.volfade : (s != nullptr ? s->volfade : 0);
        std::printf("instrument %d samples %u fadeout %u\n", i + 1, (unsigned)ins.samp, fadeout);
        std::printf("map");
        for (int n = 0; n < 96; n++)
            std::printf(" %d", (int)ins.snum[n]);
        std::printf("\n");
        const bool vol = s != nullptr && s->venvnum >= 1 && s->venvnum <= module->numVEnvs;
        const bool pan = s != nullptr && s->penvnum >= 1 && s->penvnum <= module->numPEnvs;
        printEnvelope("volume", vol ? &module->venvs[s->venvnum - 1] : nullptr);
        printEnvelope("panning", pan ? &module->penvs[s->penvnum - 1] : nullptr);
    }
    return 0;
}
