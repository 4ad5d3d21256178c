// Undo snapshots of the edited objects. An editor snapshots its object before
// and after an edit and keeps both only when they differ; each snapshot also
// carries an opaque block of view state that the view restores on undo.
#pragma once

#include "core/KwTypes.h"
#include "module/XModule.h"

class UndoStackEntry
{
public:
    // An owned byte buffer the entry never looks into.
    class UserData
    {
    public:
        UserData();
        UserData(const void* bytes, kw_uint32 size);
        UserData(const UserData& other);
        UserData& operator=(const UserData& other);
        ~UserData();

        const kw_uint8* getData() const { return data; }
        kw_uint32 getSize() const { return size; }
        void set(const void* bytes, kw_uint32 size);
        void clear();

    private:
        kw_uint8* data;
        kw_uint32 size;
    };

    explicit UndoStackEntry(const UserData* userData);
    virtual ~UndoStackEntry();

    const UserData& getUserData() const { return userData; }

protected:
    UndoStackEntry(const UndoStackEntry& other) = default;
    UndoStackEntry& operator=(const UndoStackEntry& other) = default;

    UserData userData;
};

// A pattern's cells, run-length packed, with the cursor of the moment.
class PatternUndoStackEntry : public UndoStackEntry
{
public:
    PatternUndoStackEntry(const TXMPattern& pattern, kw_int32 cursorChannel, kw_int32 cursorRow,
                          kw_int32 cursorInner, const UserData* userData);
    PatternUndoStackEntry(const PatternUndoStackEntry& other);
    PatternUndoStackEntry& operator=(const PatternUndoStackEntry& other);
    ~PatternUndoStackEntry() override;

    bool operator==(const PatternUndoStackEntry& other) const;
    bool operator!=(const PatternUndoStackEntry& other) const { return !(*this == other); }

    // The holder of the packed cells: rows, effnum and channum of the
    // snapshotted pattern, len packed bytes in patdata (null without cells).
    const TXMPattern& getPattern() const { return pattern; }
    bool hasData() const { return pattern.patdata != nullptr; }
    kw_int32 getCursorChannel() const { return cursorChannel; }
    kw_int32 getCursorRow() const { return cursorRow; }
    kw_int32 getCursorInner() const { return cursorInner; }

    // Gives the pattern back the snapshot's rows, effect slots, channels and
    // cells, reallocating its cells when the dimensions differ (the caller
    // holds the player suspended then). False, with the pattern unchanged,
    // when the snapshot holds no cells or memory runs out.
    bool restorePattern(TXMPattern& target) const;

private:
    void copyPacked(const PatternUndoStackEntry& other);

    TXMPattern pattern;
    kw_int32 cursorChannel;
    kw_int32 cursorRow;
    kw_int32 cursorInner;
};

// A sample's loop and tuning values and its whole memory block (head, data,
// tail), with the selection of the moment and a checksum over the block.
class SampleUndoStackEntry : public UndoStackEntry
{
public:
    SampleUndoStackEntry(const TXMSample& sample, kw_int32 selectionStart, kw_int32 selectionEnd,
                         const UserData* userData);
    SampleUndoStackEntry(const SampleUndoStackEntry& other);
    SampleUndoStackEntry& operator=(const SampleUndoStackEntry& other);
    ~SampleUndoStackEntry() override;

    bool operator==(const SampleUndoStackEntry& other) const;
    bool operator!=(const SampleUndoStackEntry& other) const { return !(*this == other); }

    void calcCheckSum();

    zp_uint32 getSampLen() const { return samplen; }
    zp_uint32 getLoopStart() const { return loopstart; }
    zp_uint32 getLoopLen() const { return looplen; }
    zp_sbyte getRelNote() const { return relnote; }
    zp_sbyte getFineTune() const { return finetune; }
    zp_ubyte getType() const { return type; }
    kw_int32 getSelectionStart() const { return selectionStart; }
    kw_int32 getSelectionEnd() const { return selectionEnd; }
    zp_uint32 getCheckSum() const { return checkSum; }
    // The first data byte of the held block (28 head bytes before it, 16
    // tail bytes after the data), or null.
    const zp_ubyte* getBuffer() const { return buffer; }
    // Data bytes of the block: the length, doubled for 16-bit samples.
    zp_uint32 getDataBytes() const;

private:
    void copyBlock(const zp_ubyte* source, zp_uint32 bytes, zp_uint32 sourceCapacity);
    void freeBlock();

    zp_uint32 samplen;
    zp_uint32 loopstart;
    zp_uint32 looplen;
    zp_sbyte relnote;
    zp_sbyte finetune;
    zp_ubyte* buffer;
    zp_ubyte type;
    kw_int32 selectionStart;
    kw_int32 selectionEnd;
    zp_uint32 checkSum;
};

// The points of an envelope and its shape values: always the first 12 point
// slots, and every point in use beyond them (readers keep up to 25).
class EnvelopeUndoStackEntry : public UndoStackEntry
{
public:
    static constexpr int MinSlots = 12;

    EnvelopeUndoStackEntry(const TEnvelope& envelope, const UserData* userData);
    EnvelopeUndoStackEntry(const EnvelopeUndoStackEntry& other);
    EnvelopeUndoStackEntry& operator=(const EnvelopeUndoStackEntry& other);
    ~EnvelopeUndoStackEntry() override;

    bool operator==(const EnvelopeUndoStackEntry& other) const;
    bool operator!=(const EnvelopeUndoStackEntry& other) const { return !(*this == other); }

    // Writes the held point slots and the shape values back; the byte after
    // the type becomes 0, every other byte of the envelope stays.
    void GetEnvelope(TEnvelope& envelope) const;

    zp_ubyte getNumPoints() const { return num; }
    kw_int32 getNumSlots() const { return numSlots; }

private:
    void copyPoints(const EnvelopeUndoStackEntry& other);

    // numSlots pairs (x, y).
    zp_uword* points;
    kw_int32 numSlots;
    zp_ubyte num;
    zp_ubyte sustain;
    zp_ubyte loops;
    zp_ubyte loope;
    zp_ubyte type;
};
