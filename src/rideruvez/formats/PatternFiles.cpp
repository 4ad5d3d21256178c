// The program's own pattern (".xp") and track (".xt") files: unpacked XM cells.
#include "module/ByteBuffer.h"
#include "mixer/OutputBlock.h"
#include "formats/PatternExport.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstring>

namespace {

// A pattern read from a file always ends up with this many channels, whatever channum it had
// before.
const int fileChannels = 32;
const int xmCellSize = 5;

// Version and row count of a pattern or track file: the rows, or 0 when the
// file is not one.
int readFileHeader(XMFile& f)
{
    if (!f.isOpen())
        return 0;
    const int version = f.readWord();
    const int rows = f.readWord();
    // The row limit also bounds what the loaders allocate: at most 256 * 32 * 5 = 40960 bytes of
    // file cells.
    if (version != 1 || rows < 1 || rows > 256)
        return 0;
    return rows;
}

// The pattern as XM cells, converted on its own with a fresh work state.
bool convertAlone(const TXMPattern& pattern, ByteBuffer& cells)
{
    if (!cells.allocate((size_t)pattern.rows * pattern.channum * xmCellSize))
        return false;
    TWorkBuffers state;
    // With no module there is nothing to replay, so remembered operands start from cleared
    // memories at this pattern's first row.
    convertPattern(nullptr, &pattern, cells.data(), pattern.channum, state);
    return true;
}

// Writes a pattern or track file: the header, then the rows' XM cells.
bool writeFile(const char* fileName, int rows, const ByteBuffer& cells)
{
    XMFile f(fileName, true);
    if (!f.isOpen())
        return false;
    OutputBlock b(4);
    b.word(1);
    b.word(rows);
    b.writeTo(f);
    if (cells.size())
        f.write(cells.data(), 1, (int)cells.size());
    return f.close();
}

} // namespace

bool TXMPattern::saveExtendedPattern(const char* fileName) const
{
    ByteBuffer cells;
    if (!convertAlone(*this, cells))
        return false;
    return writeFile(fileName, rows, cells);
}

bool TXMPattern::saveExtendedTrack(const char* fileName, unsigned int channel) const
{
    if (channel >= channum)
        return false;
    ByteBuffer cells, track;
    if (!convertAlone(*this, cells) || !track.allocate(cells.size()))
        return false;
    // Cells lie row by row, so a channel's next cell is channum cells further on. With 8 channels,
    // row 2 of channel 3 is cell 2 * 8 + 3 = 19, taken from byte 95 and put at byte 10 of the
    // track.
    for (int r = 0; r < rows; r++)
        memcpy(track.data() + r * xmCellSize, cells.data() + (r * channum + channel) * xmCellSize, xmCellSize);
    return writeFile(fileName, rows, track);
}

bool TXMPattern::loadExtendedPattern(const char* fileName)
{
    XMFile f(fileName, false);
    const int fileRows = readFileHeader(f);
    if (!fileRows)
        return false;

    ByteBuffer file;
    if (!file.allocate((size_t)fileRows * fileChannels * xmCellSize))
        return false;
    f.read(file.data(), 1, (int)file.size());

    // A cell is note and instrument plus two bytes per effect slot, here 2 * (2 + 1) = 6 bytes.
    const int slots = 2;
    const int cellSize = 2 * (slots + 1);
    zp_ubyte* cells = new (std::nothrow) zp_ubyte[(size_t)fileRows * fileChannels * cellSize];
    if (!cells)
        return false;
    memset(cells, 0, (size_t)fileRows * fileChannels * cellSize);
    for (int i = 0; i < fileRows * fileChannels; i++)
        XModule::convertXMCell(file.data() + i * xmCellSize, cells + i * cellSize);

    // The old cells go only now, after the last step that can fail, so a false return leaves the
    // pattern as it was. The fields below must change along with patdata, because cell addresses
    // are computed from them.
    delete[] patdata;
    patdata = cells;
    rows = (zp_uword)fileRows;
    channum = fileChannels;
    effnum = slots;
    return true;
}

bool TXMPattern::loadExtendedTrack(const char* fileName, unsigned int channel)
{
    // The track goes into the pattern's existing layout. A converted cell takes 6 bytes, and with
    // one effect slot a cell has only 4, so the copy would run into the next channel.
    if (!patdata || channel >= channum || effnum < 2)
        return false;
    XMFile f(fileName, false);
    const int fileRows = readFileHeader(f);
    if (!fileRows)
        return false;

    // The pattern keeps its own length: of a 128-row file a 64-row pattern takes the first 64
    // rows, and with a 64-row file a 128-row pattern has rows 64 to 127 cleared.
    const int n = fileRows < rows ? fileRows : rows;
    ByteBuffer file;
    if (!file.allocate((size_t)n * fileChannels * xmCellSize))
        return false;
    f.read(file.data(), 1, (int)file.size());

    const int cellSize = 2 * (effnum + 1);
    for (int r = 0; r < rows; r++) {
        zp_ubyte* cell = patdata + ((size_t)r * channum + channel) * cellSize;
        if (r < n) {
            zp_ubyte converted[6];
            XModule::convertXMCell(file.data() + r * xmCellSize, converted);
            memcpy(cell, converted, 6);
        } else {
            memset(cell, 0, cellSize);
        }
    }
    return true;
}
