// modtool dump FILE [PATTERN ...]: the order list, the samples and the cells of the given
// patterns (all when none is named) as the player sees them, one row a line:
// note, instrument and every (effect, operand) in the library's own numbering.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Commands.h"
#include "module/XModule.h"

namespace {

// Prints a loaded module as text, for reading or comparing. runDump writes the header values, the
// order list and a line for each instrument's samples, then calls dumpPattern for every pattern or
// for those named. dumpPattern prints a heading and then only the rows and cells that hold
// something, so a gap in the row numbers means empty rows. A pattern without data gives its
// heading alone.
void dumpPattern(const TXMPattern& p, int index, int channels)
{
    std::printf("pattern %d rows %u slots %u\n", index, (unsigned)p.rows, (unsigned)p.effnum);
    if (!p.patdata)
        return;
    // The pattern's own channel count can differ from the header's. The smaller one limits what is
    // printed, but the cell address below must use the pattern's, as that is how its rows are laid
    // out.
    const int chans = p.channum < channels ? p.channum : channels;
    for (int r = 0; r < p.rows; r++) {
        bool any = false;
        char line[4096];
        int at = std::snprintf(line, sizeof line, "%3d", r);
        // A channel is begun only while more than 64 bytes of the line remain; later channels of a
        // very wide row are left out.
        for (int c = 0; c < chans && at < (int)sizeof line - 64; c++) {
            // Cells lie row by row: with 4 channels, row 2 channel 1 is cell 9. A cell is note,
            // instrument, then effect and operand pairs, so pair 1 sits at bytes 4 and 5.
            const zp_ubyte* cell = p.patdata + ((size_t)r * p.channum + c) * p.getCellSize();
            bool used = cell[0] || cell[1];
            for (int s = 0; s < p.effnum; s++)
                used = used || cell[2 + 2 * s] || cell[3 + 2 * s];
            if (!used)
                continue;
            any = true;
            at += std::snprintf(line + at, sizeof line - at, " | c%d %3u %3u", c, cell[0], cell[1]);
            for (int s = 0; s < p.effnum; s++)
                at += std::snprintf(line + at, sizeof line - at, " %02X:%02X", cell[2 + 2 * s], cell[3 + 2 * s]);
        }
        if (any)
            std::printf("%s\n", line);
    }
}

} // namespace

int runDump(int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "usage: modtool dump FILE [PATTERN ...]\n");
        return 2;
    }
    const std::unique_ptr<XModule> module = loadOrReport(argv[0]);
    if (!module)
        return 1;
    const TXMHeader& h = module->header;
    std::printf("flags 0x%X channels %u speed %u bpm %u restart %u mainvol %u\n", (unsigned)h.flags,
                (unsigned)h.channum, (unsigned)h.tempo, (unsigned)h.bpm, (unsigned)h.restart, (unsigned)h.mainvol);
    std::printf("orders");
    for (int i = 0; i < h.ordnum; i++)
        std::printf(" %u", (unsigned)h.ord[i]);
    std::printf("\n");
    for (int i = 0; i < h.insnum && i < 255; i++) {
        const TXMInstrument& ins = module->instr[i];
        // When note 48 has no sample, counting starts at slot i * 16: 32 for the instrument
        // printed as 3.
        for (int j = 0; j < ins.samp && j < 16; j++) {
            // The sample the instrument's middle note plays first, its others after it.
            const int index = (ins.snum[48] >= 0 ? ins.snum[48] : i * 16) + j;
            if (index < 0 || index >= XModule::MAXSAMPLES)
                continue;
            const TXMSample& s = module->smp[index];
            std::printf("instrument %d sample %d length %u loop %u+%u type 0x%X vol %u fine %d rel %d pan %u\n", i + 1,
                        index, (unsigned)s.samplen, (unsigned)s.loopstart, (unsigned)s.looplen, (unsigned)s.type,
                        (unsigned)s.vol, (int)s.finetune, (int)s.relnote, (unsigned)s.pan);
        }
    }
    if (argc == 1)
        for (int p = 0; p < h.patnum; p++)
            dumpPattern(module->phead[p], p, h.channum);
    for (int i = 1; i < argc; i++) {
        const int p = std::atoi(argv[i]);
        // Pattern numbers count from 0, and one outside the song is skipped without a message.
        if (p >= 0 && p < h.patnum)
            dumpPattern(module->phead[p], p, h.channum);
    }
    return 0;
}
