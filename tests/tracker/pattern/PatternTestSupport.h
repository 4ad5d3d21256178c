// What the pattern model's tests share: a small song whose patterns the
// editor attaches, a listener that records the notifications, the bytes of a
// pattern as a comparable image, and cells written from short descriptions.
#pragma once

#include "module/Effects.h"
#include "module/XModule.h"
#include "pattern/PatternEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Positions in failure messages.
inline void PrintTo(const PatternEditorTools::Position& p, std::ostream* os)
{
    *os << "(" << p.channel << ", " << p.row << ", " << p.inner << ")";
}

namespace pattern_test {

typedef PatternEditorTools::Position Position;

// The codes a listener heard, in order.
class Recorder : public EditorBase::EditorNotificationListener
{
public:
    std::vector<int> codes;
    // Stored as view data on every 5, as the grid does.
    kw_int32 viewState[2] = {0, 0};
    // The view data handed back on the last 6.
    std::vector<kw_uint8> restored;
    EditorBase* editor = nullptr;

    void editorNotification(EditorBase* sender, EditorBase::EditorNotifications code) override
    {
        codes.push_back(code);
        // Code 0 comes from the base destructor, when the editor is gone.
        if (code == EditorBase::NotifyStoreViewState)
            static_cast<PatternEditor*>(sender)->setUndoUserData(viewState, sizeof(viewState));
        if (code == EditorBase::NotifyRestoreViewState) {
            const UndoStackEntry::UserData& d = static_cast<PatternEditor*>(sender)->getUndoUserData();
            restored.assign(d.getData(), d.getData() + d.getSize());
        }
    }
    void clear() { codes.clear(); }
};

// A pattern's dimensions and every cell byte.
struct Image
{
    int rows = 0, channels = 0, slots = 0;
    std::vector<kw_uint8> bytes;

    static Image of(const TXMPattern& p)
    {
        Image i;
        i.rows = p.rows;
        i.channels = p.channum;
        i.slots = p.effnum;
        if (p.patdata)
            i.bytes.assign(p.patdata, p.patdata + p.getDataSize());
        return i;
    }
    kw_uint8* at(int channel, int row)
    {
        return bytes.data() + (size_t)(2 * (slots + 1)) * ((size_t)row * channels + channel);
    }
    bool operator==(const Image& o) const
    {
        return rows == o.rows && channels == o.channels && slots == o.slots && bytes == o.bytes;
    }
};

// The first difference of two images, for failure messages.
inline std::string describeDifference(const Image& a, const Image& b)
{
    if (a.rows != b.rows || a.channels != b.channels || a.slots != b.slots)
        return "dimensions " + std::to_string(a.rows) + "x" + std::to_string(a.channels) + "x" +
               std::to_string(a.slots) + " against " + std::to_string(b.rows) + "x" + std::to_string(b.channels) +
               "x" + std::to_string(b.slots);
    const int cellSize = 2 * (a.slots + 1);
    for (size_t i = 0; i < a.bytes.size(); i++)
        if (a.bytes[i] != b.bytes[i]) {
            const size_t c = i / cellSize;
            return "channel " + std::to_string(c % a.channels) + " row " + std::to_string(c / a.channels) +
                   " byte " + std::to_string(i % cellSize) + ": " + std::to_string(a.bytes[i]) + " against " +
                   std::to_string(b.bytes[i]);
        }
    return "none";
}

// One cell in internal form.
struct Cell
{
    int note, ins, eff0, op0, eff1, op1;
};

inline void put(TXMPattern& p, int channel, int row, const Cell& c)
{
    kw_uint8* d = p.patdata + p.getCellSize() * ((size_t)row * p.channum + channel);
    d[0] = (kw_uint8)c.note;
    d[1] = (kw_uint8)c.ins;
    d[2] = (kw_uint8)c.eff0;
    d[3] = (kw_uint8)c.op0;
    d[4] = (kw_uint8)c.eff1;
    d[5] = (kw_uint8)c.op1;
}

inline Cell get(const TXMPattern& p, int channel, int row)
{
    const kw_uint8* d = p.patdata + p.getCellSize() * ((size_t)row * p.channum + channel);
    return Cell{d[0], d[1], d[2], d[3], d[4], d[5]};
}

inline bool operator==(const Cell& a, const Cell& b)
{
    return a.note == b.note && a.ins == b.ins && a.eff0 == b.eff0 && a.op0 == b.op0 && a.eff1 == b.eff1 &&
           a.op1 == b.op1;
}

inline std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "{" << c.note << ", " << c.ins << ", " << c.eff0 << ", " << c.op0 << ", " << c.eff1 << ", " << c.op1
              << "}";
}

inline void allocate(TXMPattern& p, int rows, int channels, int slots = 2)
{
    delete[] p.patdata;
    p.rows = (zp_uword)rows;
    p.channum = (zp_ubyte)channels;
    p.effnum = (zp_ubyte)slots;
    p.patdata = new zp_ubyte[p.getDataSize()];
    std::memset(p.patdata, 0, p.getDataSize());
}

// Every cell of a pattern holding something in every column: notes 1..96,
// instruments 1..8, a set-volume, and an effect-column command of a kind the
// tools look at (no arpeggio with operand 0, which snapshots normalise).
inline Cell filledCell(int channel, int row)
{
    static const int effects[][2] = {{0x0A, 0x04}, {0x03, 0x20}, {0x01, 0x10}, {0x04, 0x48}, {0x0F, 0x06},
                                     {0x08, 0x80}, {0x3A, 0x02}, {0x19, 0x30}, {0x0C, 0x80}};
    const int k = (row * 3 + channel) % 9;
    return Cell{1 + (row * 8 + channel * 5) % 96, 1 + channel % 8, Effects::SetVolume, 16 * ((row + channel) % 16),
                effects[k][0], effects[k][1]};
}

inline void fill(TXMPattern& p)
{
    for (int r = 0; r < p.rows; r++)
        for (int c = 0; c < p.channum; c++)
            put(p, c, r, filledCell(c, r));
}

// A song of 8 channels with patterns of 16 rows (pattern 0 filled, 1 and 2
// empty, 3 filled), order list 0 1 2 3, and an editor attached to pattern 0
// with a recorder listening.
struct Rig
{
    std::unique_ptr<XModule> module;
    std::unique_ptr<PatternEditor> editor;
    Recorder recorder;

    explicit Rig(int rows = 16, int channels = 8)
        : module(new XModule()), editor(new PatternEditor())
    {
        module->createEmptySong(true, true, channels);
        module->header.patnum = 4;
        module->header.ordnum = 4;
        for (int i = 0; i < 4; i++) {
            allocate(module->phead[i], rows, channels);
            module->header.ord[i] = (zp_ubyte)i;
        }
        fill(module->phead[0]);
        fill(module->phead[3]);
        editor->addNotificationListener(&recorder);
        editor->attachPattern(&module->phead[0], module.get());
        recorder.clear();
    }
    ~Rig()
    {
        // The editor goes first: its last notification still reaches the recorder.
        editor.reset();
    }

    TXMPattern& pattern(int i = 0) { return module->phead[i]; }
    Image image(int i = 0) { return Image::of(module->phead[i]); }
};

} // namespace pattern_test
