// Cells as the editor shows them (FT2 notation through PatternTools) and as
// libopenmpt reads them (tools/xmref), in one comparable form.
#pragma once

#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternTools.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace pattern_test {

// xmref's path, or empty when it was not built.
inline std::string xmrefPath()
{
    const char* bin = std::getenv("ZT_BIN");
    const std::string path = std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/xmref";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

inline long cellKey(int row, int channel)
{
    return (long)row * 256 + channel;
}

// libopenmpt's names of the XM volume-column commands, by the high digit of
// the volume byte: set volume 1..5, then slide down, up, fine down, fine up,
// vibrato speed, vibrato depth, panning, panning slide left and right, tone
// portamento.
inline char referenceVolumeLetter(int volumeByte)
{
    static const char letters[16] = {'.', 'v', 'v', 'v', 'v', 'v', 'd', 'c', 'b', 'a', 'u', 'h', 'p', 'l', 'r', 'g'};
    return letters[(volumeByte >> 4) & 15];
}

// The value libopenmpt gives with a volume-column command: the volume for a
// set-volume, the panning on its 0..64 scale, else the digit.
inline int referenceVolumeValue(int volumeByte)
{
    if (volumeByte >= 0x10 && volumeByte <= 0x50)
        return volumeByte - 0x10;
    if ((volumeByte >> 4) == 0xC)
        return (volumeByte & 15) * 4;
    return volumeByte & 15;
}

struct ReferenceCell
{
    int note = 0, instrument = 0;
    char volumeLetter = '.';
    int volumeValue = 0;
    char effectLetter = '.';
    int parameter = 0;
};

// One pattern of a file as libopenmpt reads it, by cellKey.
inline std::map<long, ReferenceCell> readReference(const std::string& xmref, const std::string& path, int pattern)
{
    std::map<long, ReferenceCell> cells;
    const std::string cmd = "'" + xmref + "' '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return cells;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        int pat, row, ch, a, b, c, d;
        char vl, el;
        if (std::sscanf(line, "cell %d %d %d %d %d", &pat, &row, &ch, &a, &b) == 5 && pat == pattern) {
            ReferenceCell& cell = cells[cellKey(row, ch)];
            cell.note = a;
            cell.instrument = b;
        } else if (std::sscanf(line, "fx %d %d %d %d %d %d %d %c %c", &pat, &row, &ch, &a, &b, &c, &d, &vl, &el) ==
                       9 &&
                   pat == pattern) {
            ReferenceCell& cell = cells[cellKey(row, ch)];
            cell.volumeLetter = vl;
            cell.volumeValue = vl == '.' ? 0 : b;
            cell.effectLetter = el;
            cell.parameter = el == '.' ? 0 : d;
        }
    }
    pclose(p);
    return cells;
}

// A cell as the grid shows it, in the reference's terms.
struct ShownCell
{
    int note, instrument;
    char volumeLetter;
    int volumeValue;
    char effectLetter;
    int operand;
};

inline ShownCell showCell(const TXMPattern& pattern, int channel, int row)
{
    PatternTools t;
    t.setPosition(const_cast<TXMPattern*>(&pattern), (unsigned)channel, (unsigned)row);
    ShownCell s;
    const int note = (int)t.getNote();
    // The reference counts octaves from one lower and keeps key-off as 255.
    s.note = note == Notes::KeyOff ? 255 : note ? note + 12 : 0;
    s.instrument = (int)t.getInstrument();
    kw_int32 e, o;
    t.getEffect(0, e, o);
    PatternTools::convertEffectsToFT2(e, o);
    const int volumeByte = PatternTools::getVolumeFromEffect(e, o);
    s.volumeLetter = volumeByte ? referenceVolumeLetter(volumeByte) : '.';
    s.volumeValue = volumeByte ? referenceVolumeValue(volumeByte) : 0;
    t.getEffect(1, e, o);
    PatternTools::convertEffectsToFT2(e, o);
    if (e == 0 && o == 0) {
        s.effectLetter = '.';
        s.operand = 0;
    } else {
        char name[2];
        PatternTools::getEffectName(name, (unsigned)e);
        s.effectLetter = name[0];
        s.operand = o;
    }
    return s;
}

} // namespace pattern_test
