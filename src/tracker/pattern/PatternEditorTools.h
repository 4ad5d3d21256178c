// The stateless block algorithms of the pattern editor, bound to one pattern
// for one call: selection geometry, the cell-part copies of the clipboards,
// block clearing, expanding and shrinking, and the block and effect-column
// tools. Each works on a block given by two corners in any order; the track
// forms use one whole channel and the pattern forms the whole pattern.
//
// Effects are in the library's own numbering; slot 0 of a cell is the volume
// column and slot 1 the effect column.
#pragma once

#include "core/KwTypes.h"

struct TXMPattern;
class XModule;

class PatternEditorTools
{
public:
    // A place in a pattern. The inner column addresses a part of the cell:
    // 0 note, 1 and 2 the instrument's digits, 3 and 4 the volume column,
    // 5 the effect character, 6 and 7 the operand's digits.
    struct Position
    {
        kw_int32 channel;
        kw_int32 row;
        kw_int32 inner;

        bool operator==(const Position& o) const
        {
            return channel == o.channel && row == o.row && inner == o.inner;
        }
        bool operator!=(const Position& o) const { return !(*this == o); }
    };

    struct TransposeParameters
    {
        kw_int32 noteHighest;      // notes above it after transposing are erased
        kw_int32 insRangeStart;    // only cells whose instrument byte lies in the range
        kw_int32 insRangeEnd;
        kw_int32 noteRangeStart;   // and whose note lies in this one (1-based)
        kw_int32 noteRangeEnd;
        kw_int32 amount;           // semitones, negative downwards
    };

    // Which effect-column commands may move into an empty volume column.
    struct RelocateParameters
    {
        bool tonePortamento;       // 3xx with a low digit of 0
        bool vibrato;              // 4xx with a digit of 0
        bool setPanning;           // 8xx with a low digit of 0, or FF
        bool setVolume;            // Cxx
        bool volumeSlide;          // Axx with one digit set
        bool fineVolumeSlideUp;    // EAx
        bool fineVolumeSlideDown;  // EBx
        bool panningSlide;         // Pxx with one digit set
    };

    // Effect families whose zero operands are filled, or whose repeated
    // operands are zeroed; the effects of one family share one memory.
    struct OperandOptimizeParameters
    {
        enum
        {
            NumFamilies = 15
        };
        bool command[NumFamilies];   // 1xx, 2xx, 3xx, 4xx, 5xx/6xx/Axx, 7xx, E1x, E2x, EAx, EBx, Hxx, Pxx, Rxx, X1x, X2x
    };

    explicit PatternEditorTools(TXMPattern* pattern = nullptr) : pattern(pattern) {}
    void attach(TXMPattern* p) { pattern = p; }
    TXMPattern* getPattern() const { return pattern; }

    // --- Geometry -------------------------------------------------------------

    // An arpeggio with operand 0 becomes no effect, in every cell and slot.
    void normalize();

    // The pattern has cells, the smaller corner lies inside min(channels,
    // the pattern's channels) (channels -1: the pattern's) and inside the
    // rows, and neither larger corner value is negative.
    static bool hasValidSelection(const TXMPattern* pattern, const Position& a, const Position& b,
                                  kw_int32 channels = -1);
    // Clamps and orders the corners: start takes the smaller channel with its
    // inner column and the smaller row; in one channel the inner columns are
    // ordered too. False, outputs untouched, when both corners have negative
    // channel and row.
    static bool normalizeSelection(const TXMPattern* pattern, const Position& a, const Position& b,
                                   kw_int32& startChannel, kw_int32& startRow, kw_int32& startInner,
                                   kw_int32& endChannel, kw_int32& endRow, kw_int32& endInner);

    Position getMarkStart() const;
    Position getMarkEnd() const;

    // --- Cell parts (one 6-byte cell, inner columns from..to) --------------

    static void slotCopy(kw_uint8* dst, const kw_uint8* src, kw_int32 from, kw_int32 to);
    // Each covered part only where it is not zero in src, digit by digit.
    static void slotTransparentCopy(kw_uint8* dst, const kw_uint8* src, kw_int32 from, kw_int32 to);
    static void slotClear(kw_uint8* cell, kw_int32 from, kw_int32 to);

    // Block delete with the copy's shape; nothing on a pattern whose cells
    // are not 6 bytes.
    void clearSelection(const Position& a, const Position& b);

    // --- Length ----------------------------------------------------------------

    // Row i becomes row 2i, the odd rows empty; false above 128 rows.
    bool expandPattern();
    // Row i takes row 2i, the odd rows go; false for a single row.
    bool shrinkPattern();
    // A new zeroed buffer of `rows` rows holding the first rows of the old.
    bool resizePattern(kw_int32 rows);

    // --- Block tools ----------------------------------------------------------

    // Notes transposed, or with evaluate the notes that would be erased.
    kw_int32 noteTransposeSelection(const Position& a, const Position& b, const TransposeParameters& parameters,
                                    bool evaluate);
    kw_int32 noteTransposeTrack(kw_int32 channel, const TransposeParameters& parameters, bool evaluate);
    kw_int32 noteTranspose(const TransposeParameters& parameters, bool evaluate);

    // Cells whose instrument changed.
    kw_int32 insRemapSelection(const Position& a, const Position& b, kw_int32 oldInstrument,
                               kw_int32 newInstrument);
    kw_int32 insRemapTrack(kw_int32 channel, kw_int32 oldInstrument, kw_int32 newInstrument);
    kw_int32 insRemap(kw_int32 oldInstrument, kw_int32 newInstrument);

    // The rows swapped; 0 when a channel lies outside the pattern.
    kw_int32 swapChannels(kw_int32 a, kw_int32 b);

    // Spreads the notes of rows fromRow .. toRow - 1 of one channel over it
    // and the `channels` channels after it (wrapping at channelCount, or at
    // the pattern's channels when fewer); the cells moved.
    kw_int32 splitTrack(kw_int32 channels, bool noteOff, kw_int32 channel, kw_int32 fromRow, kw_int32 toRow,
                        kw_uint32 channelCount);

    // Fills the rows between values of each column; the rows written.
    kw_int32 interpolateValuesInSelection(const Position& a, const Position& b);

    // Scales the set-volumes of the block, giving cells with an instrument a
    // set-volume of their sample's scaled volume in a free slot; the values
    // written. channels (unsigned) -1: the pattern's channel count.
    kw_int32 scaleVolume(const Position& a, const Position& b, float startFactor, float endFactor,
                         kw_uint32 channels, XModule* module);

    // --- Effect-column tools -------------------------------------------------

    kw_int32 relocateCommandsSelection(const Position& a, const Position& b, const RelocateParameters& parameters,
                                       bool evaluate);
    kw_int32 relocateCommandsTrack(kw_int32 channel, const RelocateParameters& parameters, bool evaluate);
    kw_int32 relocateCommands(const RelocateParameters& parameters, bool evaluate);

    kw_int32 fillOperandsSelection(const Position& a, const Position& b,
                                   const OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 fillOperandsTrack(kw_int32 channel, const OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 fillOperands(const OperandOptimizeParameters& parameters, bool evaluate);

    kw_int32 zeroOperandsSelection(const Position& a, const Position& b,
                                   const OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 zeroOperandsTrack(kw_int32 channel, const OperandOptimizeParameters& parameters, bool evaluate);
    kw_int32 zeroOperands(const OperandOptimizeParameters& parameters, bool evaluate);

private:
    struct Block
    {
        kw_int32 startChannel, startRow, startInner;
        kw_int32 endChannel, endRow, endInner;
    };

    // The block-delete test and normalisation of two corners; false for a
    // block that lies outside the pattern.
    bool clampBlock(const Position& a, const Position& b, Block& block) const;
    // The corners of a whole channel.
    void trackCorners(kw_int32 channel, Position& a, Position& b) const;
    kw_uint8* cell(kw_int32 channel, kw_int32 row) const;

    // Walks the effect column of a block, calling the operation per cell
    // with the range's channel index.
    template<class Operation>
    void walkEffectColumn(const Block& block, Operation operation);

    kw_int32 operandTool(const Position& a, const Position& b, const OperandOptimizeParameters& parameters,
                         bool evaluate, bool fill);

    TXMPattern* pattern;
};
