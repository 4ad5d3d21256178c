// links: rideruvez
// Pattern (.xp) and track (.xt) files on arbitrary bytes. The input is loaded
// as a pattern and as a track into a pattern of its own; every cell must be
// what the XM cell conversion makes of the file's bytes, and whatever the
// loading refused must be left as it was. Each pattern is then saved as a
// pattern and as a track, and the saved pattern must load again to the cells
// its bytes say (and, for the pattern read from the input, save again to the
// same bytes).
#include "module/XModule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<zp_ubyte>;

const int FileChannels = 32;
const int XMCellBytes = 5;
const int CellBytes = 6;   // note, instrument, two effect slots

// Names the failed condition's line before aborting.
#define check(condition) checkAt((condition), __LINE__)

void checkAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "pattern_track_files.cpp:%d: check failed\n", line);
        std::abort();
    }
}

// A file of the process's private scratch folder, made by mkstemp.
std::string scratchFile(const std::string& dir, const char* name)
{
    std::string pattern = dir + "/" + name + "-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    check(fd >= 0);
    close(fd);
    return pattern;
}

struct Scratch
{
    std::string dir, input, pattern, track, again;
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-fuzz-xp-XXXXXX";
        check(mkdtemp(&dir[0]) != nullptr);
        input = scratchFile(dir, "in");
        pattern = scratchFile(dir, "saved-xp");
        track = scratchFile(dir, "saved-xt");
        again = scratchFile(dir, "again-xp");
    }
};

void writeAll(const std::string& path, const zp_ubyte* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    check(std::fclose(f) == 0);
}

Bytes readAll(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    check(f != nullptr);
    zp_ubyte buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

unsigned word(const Bytes& b, size_t at)
{
    return at + 2 <= b.size() ? (unsigned)(b[at] | b[at + 1] << 8) : 0;
}

// The rows a pattern or track file announces, or 0 when it is not one.
int fileRows(const Bytes& b)
{
    const unsigned rows = word(b, 2);
    return word(b, 0) == 1 && rows >= 1 && rows <= 256 ? (int)rows : 0;
}

// The internal cell file cell i becomes; bytes past the file's end are 0.
void expectedCell(const Bytes& file, size_t i, zp_ubyte* cell)
{
    zp_ubyte xm[XMCellBytes] = {};
    for (size_t k = 0; k < XMCellBytes; k++) {
        const size_t at = 4 + i * XMCellBytes + k;
        xm[k] = at < file.size() ? file[at] : 0;
    }
    XModule::convertXMCell(xm, cell);
}

const zp_ubyte* cellOf(const TXMPattern& p, int row, int channel)
{
    return p.patdata + ((size_t)row * p.channum + channel) * p.getCellSize();
}

// The pattern holds, cell by cell, what the file says.
void checkPattern(const TXMPattern& p, const Bytes& file)
{
    const int rows = fileRows(file);
    check(rows > 0 && p.rows == rows && p.channum == FileChannels && p.effnum == 2 && p.patdata);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < FileChannels; c++) {
            zp_ubyte expected[CellBytes];
            expectedCell(file, (size_t)r * FileChannels + c, expected);
            check(std::memcmp(cellOf(p, r, c), expected, CellBytes) == 0);
        }
}

// A pattern of `rows` rows and 32 channels whose cells are the input's bytes
// over and over: any internal notes and effects, not only those a file
// gives.
void fillPattern(TXMPattern& p, int rows, const uint8_t* data, size_t size)
{
    p.clear();
    p.rows = (zp_uword)rows;
    p.channum = FileChannels;
    p.effnum = 2;
    p.patdata = new zp_ubyte[p.getDataSize()];
    for (zp_uint32 i = 0; i < p.getDataSize(); i++)
        p.patdata[i] = size ? data[i % size] : (zp_ubyte)i;
}

// Saves the pattern and one channel of it; the saved pattern loads back to
// the cells its bytes say. A pattern that came from a file saves again to the
// same bytes; any internal cells need not (a panning slide of 0 is written
// as a volume-column byte that reads as no effect).
void saveAndReload(const Scratch& s, const TXMPattern& p, unsigned channel, bool fromFile)
{
    check(p.saveExtendedPattern(s.pattern.c_str()));
    const Bytes saved = readAll(s.pattern);
    const size_t dataBytes = (size_t)p.rows * p.channum * XMCellBytes;
    check(saved.size() == 4 + dataBytes && fileRows(saved) == p.rows);

    check(p.saveExtendedTrack(s.track.c_str(), channel));
    const Bytes track = readAll(s.track);
    check(track.size() == 4 + dataBytes && word(track, 2) == p.rows);
    for (size_t i = 4 + (size_t)p.rows * XMCellBytes; i < track.size(); i++)
        check(track[i] == 0);
    check(!p.saveExtendedTrack(s.track.c_str(), p.channum));

    TXMPattern again;
    check(again.loadExtendedPattern(s.pattern.c_str()));
    checkPattern(again, saved);
    check(again.saveExtendedPattern(s.again.c_str()));
    check(!fromFile || readAll(s.again) == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Scratch s;
    writeAll(s.input, data, size);
    const Bytes file(data, data + size);
    const int rows = fileRows(file);

    TXMPattern pattern;
    const bool loaded = pattern.loadExtendedPattern(s.input.c_str());
    check(loaded == (rows > 0));
    if (loaded)
        checkPattern(pattern, file);
    else
        check(pattern.rows == 0 && pattern.patdata == nullptr);

    // The track goes into a pattern whose size, channel and cells the input
    // picks; it is kept small, as it is saved too.
    const int targetRows = size ? 1 + data[size - 1] % 64 : 64;
    const unsigned channel = size ? data[0] % FileChannels : 0;
    TXMPattern target, before;
    fillPattern(target, targetRows, data, size);
    before = target;
    const bool trackLoaded = target.loadExtendedTrack(s.input.c_str(), channel);
    check(trackLoaded == (rows > 0));
    check(target.rows == targetRows && target.channum == FileChannels && target.effnum == 2);
    const int n = rows < targetRows ? rows : targetRows;
    for (int r = 0; r < targetRows; r++)
        for (int c = 0; c < FileChannels; c++) {
            const zp_ubyte* cell = cellOf(target, r, c);
            if (!trackLoaded || c != (int)channel) {
                check(std::memcmp(cell, cellOf(before, r, c), CellBytes) == 0);
            } else if (r < n) {
                zp_ubyte expected[CellBytes];
                expectedCell(file, (size_t)r, expected);
                check(std::memcmp(cell, expected, CellBytes) == 0);
            } else {
                static const zp_ubyte empty[CellBytes] = {};
                check(std::memcmp(cell, empty, CellBytes) == 0);
            }
        }

    if (loaded)
        saveAndReload(s, pattern, channel, true);
    saveAndReload(s, target, channel, false);
    return 0;
}
