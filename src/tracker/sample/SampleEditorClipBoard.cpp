// The sample clipboard and the operations that change the length or the
// arrangement of the sample: copy, cut, paste, mix-paste, crop, clear,
// minimise, resolution, new sample, silence and the loop cross-fade.
//
// The loop stays on its audio: a removal of [a, b) maps a loop point x to
// x (x <= a), a (x <= b) or x - (b - a); an insertion of L frames at p moves
// both points when p lies before the loop start and only the end when p lies
// before the loop end; a crop to [a, b) maps x to clamp(x - a, 0, b - a).

#include "sample/SampleEditor.h"

#include "core/KwAssert.h"
#include "core/KwSingleton.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A loop as two end points rather than start and length, because every edit maps each point
// separately. The fields are 64 bits wide so that start plus length cannot wrap at 32 bits; end is
// the first frame behind the loop.
struct Loop
{
    uint64_t start;
    uint64_t end;
};

Loop loopOf(const TXMSample& s)
{
    return Loop{s.loopstart, static_cast<uint64_t>(s.loopstart) + s.looplen};
}

// Converts back to start and length, both limited to 32 bits. An end that has fallen before the
// start gives an empty loop instead of a wrapped length: start 100 and end 80 store a length of 0.
void storeLoop(TXMSample& s, const Loop& loop)
{
    const uint64_t start = loop.start > 0xFFFFFFFFu ? 0xFFFFFFFFu : loop.start;
    const uint64_t end = loop.end < start ? start : loop.end;
    s.loopstart = static_cast<zp_uint32>(start);
    s.looplen = static_cast<zp_uint32>(end - start > 0xFFFFFFFFu ? 0xFFFFFFFFu : end - start);
}

// With [10, 20) removed, 5 stays 5, 15 falls onto 10 and 30 becomes 20. A point exactly at b also
// lands on a, so the loop closes up over the gap.
uint64_t mapRemoval(uint64_t x, uint64_t a, uint64_t b)
{
    if (x <= a)
        return x;
    if (x <= b)
        return a;
    return x - (b - a);
}

void removeFromLoop(Loop& loop, uint64_t a, uint64_t b)
{
    loop.start = mapRemoval(loop.start, a, b);
    loop.end = mapRemoval(loop.end, a, b);
}

// The comparisons are strict on purpose. For a loop from 10 to 20, five frames inserted at 10
// lengthen it to 10..25, while an insertion at 20 lies behind the loop and leaves it alone.
void insertIntoLoop(Loop& loop, uint64_t p, uint64_t length)
{
    if (p < loop.start) {
        loop.start += length;
        loop.end += length;
    } else if (p < loop.end) {
        loop.end += length;
    }
}

// The test against a comes first because the subtraction is unsigned and would wrap for a smaller
// x. Cropping to [10, 30) maps 5 to 0, 25 to 15 and 40 to 20.
uint64_t mapCrop(uint64_t x, uint64_t a, uint64_t b)
{
    if (x < a)
        return 0;
    return x - a > b - a ? b - a : x - a;
}

// The index counts values, not bytes. Both widths come back sign-extended but not scaled, and
// memcpy makes the 16-bit read independent of the block's alignment.
inline kw_int32 readRaw(const zp_ubyte* data, bool wide, zp_uint32 i)
{
    if (wide) {
        zp_sword w;
        std::memcpy(&w, data + static_cast<size_t>(i) * 2, 2);
        return w;
    }
    return static_cast<zp_sbyte>(data[i]);
}

// Only the low 8 or 16 bits of v are kept, so the caller must scale the value to the target width
// first.
inline void writeRaw(zp_ubyte* data, bool wide, zp_uint32 i, kw_int32 v)
{
    if (wide) {
        const zp_sword w = static_cast<zp_sword>(v);
        std::memcpy(data + static_cast<size_t>(i) * 2, &w, 2);
    } else {
        data[i] = static_cast<zp_ubyte>(v);
    }
}

// The clipboard's values on the float scale of the 16-bit data.
inline float wordToFloat(kw_int32 v)
{
    // The two halves use different divisors so that both extremes reach full scale: -32768 gives
    // -1.0 and 32767 gives 1.0.
    return v < 0 ? v * (1.0f / 32768.0f) : v / 32767.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// The clipboard

SampleEditor::ClipBoard::ClipBoard() : bits(8), data(nullptr), start(0), end(0), length(0) {}

SampleEditor::ClipBoard::~ClipBoard()
{
    delete[] data;
}

// The width in bits is left as it was. It has no effect while data is null, since both getters
// then return 0 before they look at it.
void SampleEditor::ClipBoard::clear()
{
    delete[] data;
    data = nullptr;
    start = end = length = 0;
}

// Returns false only when memory runs out. A range with nothing in it returns true and leaves the
// earlier clipboard contents in place. The copy keeps the sample's own width, and the getters
// convert on demand.
bool SampleEditor::ClipBoard::makeCopy(const TXMSample& sample, kw_int32 copyStart, kw_int32 copyEnd)
{
    if (copyEnd < 0 || sample.sample == nullptr)
        return true;
    const int64_t samplen = sample.samplen;
    int64_t a = copyStart < 0 ? 0 : copyStart;
    int64_t b = copyEnd;
    // A selection may have been drawn from right to left, so the ends are put in order before they
    // are clamped.
    if (b < a) {
        const int64_t t = a;
        a = b;
        b = t;
    }
    // Both ends inside the sample: a range beyond it is nothing.
    a = a > samplen ? samplen : a;
    b = b > samplen ? samplen : b;
    // In a sample of 100 frames, 90..150 has become 90..100 and is copied, while 120..150 has
    // become 100..100 and ends here.
    if (b - a <= 0)
        return true;
    const zp_ubyte newBits = sample.is16Bit() ? 16 : 8;
    const size_t width = newBits / 8;
    // One value more than the length is stored. The getters accept an index equal to the length,
    // and mix-paste needs that value when it interpolates towards the frame after the last one.
    const size_t values = static_cast<size_t>(b - a) + 1;
    zp_ubyte* copied = new (std::nothrow) zp_ubyte[values * width];
    if (copied == nullptr)
        return false;
    for (size_t i = 0; i < values; i++)
        writeRaw(copied, newBits == 16, static_cast<zp_uint32>(i),
                 sample.getSampleValue(static_cast<zp_uint32>(a + static_cast<int64_t>(i))));
    // The old contents are released only now that the new copy is complete, so a failed allocation
    // cannot lose them.
    delete[] data;
    data = copied;
    bits = newBits;
    start = static_cast<kw_int32>(a);
    end = static_cast<kw_int32>(b);
    length = static_cast<kw_int32>(b - a);
    return true;
}

// Index may run from 0 to length inclusive; anything outside reads as 0. Clips of 8 bits are
// scaled up by 256, so 127 becomes 32512 and -128 becomes -32768.
kw_int32 SampleEditor::ClipBoard::getSampleWord(kw_int32 index) const
{
    if (data == nullptr || index < 0 || index > length)
        return 0;
    KW_ASSERT((bits == 8 || bits == 16) && "clipboard bits");
    if (bits == 16)
        return readRaw(data, true, static_cast<zp_uint32>(index));
    return readRaw(data, false, static_cast<zp_uint32>(index)) * 256;
}

// The counterpart for 8-bit targets: a 16-bit clip gives its high byte, so 0x1234 reads as 0x12.
// The index rules are those of getSampleWord().
kw_int32 SampleEditor::ClipBoard::getSampleByte(kw_int32 index) const
{
    if (data == nullptr || index < 0 || index > length)
        return 0;
    KW_ASSERT((bits == 8 || bits == 16) && "clipboard bits");
    if (bits == 16)
        return readRaw(data, true, static_cast<zp_uint32>(index)) >> 8;
    return readRaw(data, false, static_cast<zp_uint32>(index));
}

// The clipboard is a singleton and not a member, so what one editor copies can be pasted in
// another.
SampleEditor::ClipBoard* SampleEditor::getClipBoard()
{
    return KwSingleton<ClipBoard>::getInstance();
}

// ---------------------------------------------------------------------------
// Shared steps

zp_ubyte* SampleEditor::allocFrames(uint64_t frames) const
{
    // Without a module or a sample there is nothing to allocate from or to take the width from.
    // Callers treat null as failure and give up before they change the sample.
    if (module == nullptr || sample == nullptr)
        return nullptr;
    const uint64_t bytes = frames * (sample->is16Bit() ? 2 : 1);
    // Frame positions are also held in signed 32-bit fields such as the selection, hence the limit
    // on frames. The limit on bytes leaves room for the padding at both ends within 32 bits.
    if (frames > 0x7FFFFFFFu || bytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
        return nullptr;
    return module->allocSampleMem(static_cast<zp_uint32>(bytes));
}

// Fills block with the head, the inserted values and the tail, then makes it the sample's data and
// frees the old block. With 100 frames, at 20, removed 10 and inserted 5, frames 0..20 are kept,
// five values follow, 30..100 move to 25 and the length becomes 95. The block must be large enough
// for the result at the current width, and at + removed must not exceed the old length. The loop
// fields are the caller's job.
void SampleEditor::rebuildInto(zp_ubyte* block, zp_uint32 at, zp_uint32 removed, zp_uint32 inserted,
                               const ClipBoard* source)
{
    const bool wide = sample->is16Bit();
    const size_t width = wide ? 2 : 1;
    // Without data the length counts as 0, whatever samplen says, so pasting into an empty sample
    // is a plain insertion at 0.
    const zp_uint32 oldLength = sample->sample != nullptr ? sample->samplen : 0;
    zp_uint32 out = 0;
    if (sample->sample != nullptr) {
        // The loop guard goes back first, so that the raw copies below move
        // the sample's own values.
        sample->restoreOriginalState();
        std::memcpy(block, sample->sample, static_cast<size_t>(at) * width);
    }
    out = at;
    // The getter is picked by the sample's width, which converts a clip of the other width on the
    // way. A null source stands for silence and fills the gap with zeros.
    if (source != nullptr) {
        for (zp_uint32 i = 0; i < inserted; i++)
            writeRaw(block, wide, out + i,
                     wide ? source->getSampleWord(static_cast<kw_int32>(i))
                          : source->getSampleByte(static_cast<kw_int32>(i)));
    } else {
        std::memset(block + static_cast<size_t>(out) * width, 0, static_cast<size_t>(inserted) * width);
    }
    out += inserted;
    // Nothing is left to copy when the removal reaches the end of the sample.
    if (sample->sample != nullptr && at + removed < oldLength)
        std::memcpy(block + static_cast<size_t>(out) * width, sample->sample + static_cast<size_t>(at + removed) * width,
                    static_cast<size_t>(oldLength - at - removed) * width);
    // The old block can go only after the tail has been read from it.
    if (sample->sample != nullptr)
        module->freeSampleMem(sample->sample, false);
    sample->sample = block;
    sample->samplen = oldLength - removed + inserted;
}

// ---------------------------------------------------------------------------
// Copy, cut, paste

bool SampleEditor::copy()
{
    if (sample == nullptr || !hasValidSelection())
        return false;
    if (!getClipBoard()->makeCopy(*sample, selectionStart, selectionEnd))
        return false;
    notifyListener(NotifyClipboardFilled);
    return true;
}

// Removes the selection in place, so it needs no new block and cannot fail for lack of memory. The
// clipboard is not touched; cut() fills it beforehand.
bool SampleEditor::cutSampleInternal()
{
    Range range;
    if (!hasData() || !getClampedSelection(range))
        return false;
    enterCriticalSection();
    prepareUndo();
    sample->restoreOriginalState();
    const bool wide = sample->is16Bit();
    const size_t width = wide ? 2 : 1;
    const zp_uint32 cutLength = range.length();
    // The frames behind the cut move down, the first guard value with them.
    std::memmove(sample->sample + static_cast<size_t>(range.start) * width,
                 sample->sample + static_cast<size_t>(range.end) * width,
                 static_cast<size_t>(sample->samplen - range.end + 1) * width);
    // The loop is mapped with the range in the old numbering: cutting [20, 30) turns a loop of
    // 25..60 into 20..50.
    Loop loop = loopOf(*sample);
    removeFromLoop(loop, range.start, range.end);
    storeLoop(*sample, loop);
    sample->samplen -= cutLength;
    lastOperation = LastOperationResized;
    // The selected frames no longer exist, so the selection is dropped rather than left on their
    // neighbours.
    selectionStart = selectionEnd = -1;
    validateLoop();
    finishUndo();
    leaveCriticalSection();
    return true;
}

bool SampleEditor::cut()
{
    Range range;
    if (!hasData() || !getClampedSelection(range))
        return false;
    // The clipboard is filled before anything is removed; if there is no memory for the copy, the
    // sample stays whole.
    if (!getClipBoard()->makeCopy(*sample, selectionStart, selectionEnd))
        return false;
    return cutSampleInternal();
}

bool SampleEditor::canPaste() const
{
    if (sample == nullptr)
        return false;
    // A sample with data needs at least one selection bound to say where the paste goes. An empty
    // sample needs none.
    if (selectionStart == -1 && selectionEnd == -1 && sample->sample != nullptr)
        return false;
    return !getClipBoard()->isEmpty();
}

// Replaces the selected frames with the clip, or inserts the clip at the cursor when nothing is
// selected. Both cases reduce to one position, a removed count and an inserted count for
// rebuildInto().
bool SampleEditor::paste()
{
    if (sample == nullptr)
        return false;
    const ClipBoard* clip = getClipBoard();
    if (clip->isEmpty())
        return false;

    const zp_uint32 oldLength = sample->sample != nullptr ? sample->samplen : 0;
    Range removal{0, 0};
    const bool removes = sample->sample != nullptr && getClampedSelection(removal);
    kw_int32 start = selectionStart;
    if (hasValidSelection())
        start = selectionStart < selectionEnd ? selectionStart : selectionEnd;
    // A cursor behind the end appends: at 150 in a sample of 100 frames the clip goes to 100. With
    // no cursor or an empty sample it goes to the front.
    zp_uint32 at = 0;
    if (removes)
        at = removal.start;
    else if (sample->sample != nullptr && start > 0)
        at = static_cast<zp_uint32>(start) < oldLength ? static_cast<zp_uint32>(start) : oldLength;
    const zp_uint32 removed = removes ? removal.length() : 0;
    const zp_uint32 inserted = static_cast<zp_uint32>(clip->getLength());

    // Allocated before the lock and the undo step, so a failure returns with the sample unchanged.
    // Replacing 10 of 100 frames with a clip of 25 asks for 115.
    zp_ubyte* block = allocFrames(static_cast<uint64_t>(oldLength) - removed + inserted);
    if (block == nullptr)
        return false;

    enterCriticalSection();
    prepareUndo();
    // The removal is mapped before the insertion, because the insertion point counts in the
    // shortened sample. With [10, 20) replaced by 15 frames, a loop of 40..80 goes to 30..70 and
    // then to 45..85.
    Loop loop = loopOf(*sample);
    if (removes) {
        removeFromLoop(loop, removal.start, removal.end);
        lastOperation = LastOperationResized;
    }
    insertIntoLoop(loop, at, inserted);
    storeLoop(*sample, loop);
    rebuildInto(block, at, removed, inserted, clip);
    if (removes)
        start = static_cast<kw_int32>(removal.start);
    // The pasted frames end up selected: 25 frames at 10 select 10..35.
    selectionStart = start;
    selectionEnd = start + static_cast<kw_int32>(inserted);
    validate();
    finishUndo();
    leaveCriticalSection();
    return true;
}

// ---------------------------------------------------------------------------
// Mix-paste, crop, clear, minimise

bool SampleEditor::mixPasteSample()
{
    return tool_mixPasteSample(nullptr);
}

// Adds the clip to the existing values, stretched or squeezed to the length of the range, so the
// sample keeps its length.
bool SampleEditor::tool_mixPasteSample(const FilterParameters*)
{
    if (!isEditableSample())
        return false;
    const ClipBoard* clip = getClipBoard();
    if (clip->isEmpty())
        return false;
    Range range;
    if (!getToolRange(range))
        return false;
    // Comes after every early return, so each preFilter() is matched by the postFilter() at the
    // end.
    preFilter(nullptr, nullptr);
    prepareUndo();
    // Clip frames per target frame. A clip of 100 over a range of 200 gives 0.5, so the fourth
    // target frame reads position 1.5, halfway between clip values 1 and 2.
    const float step = static_cast<float>(clip->getLength()) / static_cast<float>(range.length());
    float c = 0.0f;
    for (zp_uint32 x = range.start; x < range.end; x++) {
        const kw_int32 i = static_cast<kw_int32>(c);
        const float d = wordToFloat(clip->getSampleWord(i));
        // At the last clip frame this index equals the length, which is the extra value kept by
        // makeCopy(). Beyond that the getter returns 0.
        const float e = wordToFloat(clip->getSampleWord(i + 1));
        const float f = c - static_cast<float>(std::floor(c));
        const float v = getFloatSampleFromWaveform(static_cast<kw_int32>(x)) + d * (1.0f - f) + e * f;
        setFloatSampleInWaveform(static_cast<kw_int32>(x), v);
        c += step;
    }
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::cropSample()
{
    return tool_cropSample(nullptr);
}

bool SampleEditor::tool_cropSample(const FilterParameters*)
{
    Range range;
    if (!hasData() || !getClampedSelection(range))
        return false;
    // The selection is replaced by its ordered and clamped form before the undo step starts.
    selectionStart = static_cast<kw_int32>(range.start);
    selectionEnd = static_cast<kw_int32>(range.end);
    preFilter(nullptr, nullptr);
    prepareUndo();
    sample->restoreOriginalState();
    const size_t width = sample->is16Bit() ? 2 : 1;
    // Source and target can overlap in the same block, which memmove allows and memcpy does not.
    std::memmove(sample->sample, sample->sample + static_cast<size_t>(range.start) * width,
                 static_cast<size_t>(range.length()) * width);
    // Cropping to [10, 30) turns a loop of 5..25 into 0..15. This needs the range in the old
    // numbering, and validateLoop() must wait until the new length is set.
    Loop loop = loopOf(*sample);
    loop.start = mapCrop(loop.start, range.start, range.end);
    loop.end = mapCrop(loop.end, range.start, range.end);
    storeLoop(*sample, loop);
    sample->samplen = range.length();
    validateLoop();
    selectionStart = 0;
    selectionEnd = static_cast<kw_int32>(range.length());
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::clearSample()
{
    return tool_clearSample(nullptr);
}

// Also accepts a sample that has no data; then only the length and loop fields are reset.
bool SampleEditor::tool_clearSample(const FilterParameters*)
{
    if (sample == nullptr)
        return false;
    preFilter(nullptr, nullptr);
    prepareUndo();
    if (sample->sample != nullptr && module != nullptr)
        module->freeSampleMem(sample->sample, false);
    sample->sample = nullptr;
    sample->samplen = 0;
    sample->loopstart = 0;
    sample->looplen = 0;
    finishUndo();
    postFilter();
    return true;
}

bool SampleEditor::minimizeSample()
{
    return tool_minimizeSample(nullptr);
}

// Drops the frames behind the loop end, which a looped sample does not reach. Only samplen
// changes, the block stays as it is: 1000 frames with a loop at 200 of length 300 become 500.
// Without a loop type there is no end to cut at.
bool SampleEditor::tool_minimizeSample(const FilterParameters*)
{
    if (!hasData() || (sample->type & 3) == 0)
        return false;
    preFilter(nullptr, nullptr);
    prepareUndo();
    const uint64_t loopEnd = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    if (loopEnd < sample->samplen)
        sample->samplen = static_cast<zp_uint32>(loopEnd);
    finishUndo();
    postFilter();
    return true;
}

// ---------------------------------------------------------------------------
// Resolution and new samples

bool SampleEditor::convertSampleResolution(bool convertValues)
{
    FilterParameters parameters(1);
    parameters.setInt(0, convertValues ? 1 : 0);
    return tool_convertSampleResolution(&parameters);
}

// Works in two ways. With conversion the values are scaled into a new block and the frame count
// stays. Without it the same bytes are read at the other width, so frame count and loop change
// instead.
bool SampleEditor::tool_convertSampleResolution(const FilterParameters* parameters)
{
    if (sample == nullptr)
        return false;
    // Missing parameters or a sample that is not editable select the reinterpreting way, which
    // needs no new block.
    const bool convert = parameters != nullptr && parameters->getInt(0) != 0 && isEditableSample();
    const bool to8 = sample->is16Bit();
    const zp_uint32 length = sample->samplen;

    zp_ubyte* block = nullptr;
    if (convert) {
        const uint64_t bytes = to8 ? length : static_cast<uint64_t>(length) * 2;
        if (module == nullptr || bytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
            return false;
        block = module->allocSampleMem(static_cast<zp_uint32>(bytes));
        if (block == nullptr)
            return false;
    }

    preFilter(nullptr, nullptr);
    prepareUndo();
    // The bytes are read at the other width: the loop guard goes first, or
    // its copies would stay in the data where the old width put them and its
    // saved values would come back at the new width's positions.
    if (!convert)
        sample->restoreOriginalState();
    if (convert) {
        for (zp_uint32 i = 0; i < length; i++) {
            // To 8 bits the high byte is kept, to 16 bits the value is multiplied by 256: 0x1234
            // becomes 0x12, and 0x12 becomes 0x1200. A round trip therefore loses the low byte.
            const kw_int32 v = sample->getSampleValue(i);
            writeRaw(block, !to8, i, to8 ? (v >> 8) : v * 256);
        }
        module->freeSampleMem(sample->sample, false);
        sample->sample = block;
        // The width flag changes together with the block, after the loop above has read the old
        // values.
        sample->type ^= 0x10;
    } else if (to8) {
        sample->type &= ~0x10;
        // The same bytes make twice as many frames: 100 frames become 200, and a loop at 10 of
        // length 20 moves to 20 with length 40.
        sample->samplen = static_cast<zp_uint32>(static_cast<uint64_t>(length) * 2);
        sample->loopstart *= 2;
        sample->looplen *= 2;
    } else {
        sample->type |= 0x10;
        // An odd byte count leaves its last byte outside the sample: 101 bytes give 50 frames.
        sample->samplen = length / 2;
        sample->loopstart /= 2;
        sample->looplen /= 2;
    }
    finishUndo();
    postFilter();
    return true;
}

// Parameter 0 is the length in frames, parameter 1 the width in bits. A length of 0 is accepted.
// The zeroed block is ready before the old one is released, so a failure keeps the old sample.
bool SampleEditor::tool_newSample(const FilterParameters* parameters)
{
    if (sample == nullptr || parameters == nullptr || module == nullptr)
        return false;
    const kw_int32 length = parameters->getInt(0);
    const kw_int32 bits = parameters->getInt(1);
    KW_ASSERT((bits == 8 || bits == 16) && "new sample bits");
    if (length < 0)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(length) * (bits == 16 ? 2 : 1);
    if (bytes > 0xFFFFFFFFu - TXMSample::PaddedHeadSize - TXMSample::PaddedTailSize)
        return false;
    zp_ubyte* block = module->allocSampleMem(static_cast<zp_uint32>(bytes));
    if (block == nullptr)
        return false;
    std::memset(block, 0, static_cast<size_t>(bytes));

    preFilter(nullptr, nullptr);
    prepareUndo();
    if (sample->sample != nullptr)
        module->freeSampleMem(sample->sample, false);
    sample->sample = block;
    sample->samplen = static_cast<zp_uint32>(length);
    sample->loopstart = 0;
    sample->looplen = static_cast<zp_uint32>(length);
    // The flag always follows the block's width.
    if (bits == 16)
        sample->type |= 0x10;
    else
        sample->type &= ~0x10;
    // SampleEditorControl answers this value by showing the whole sample.
    lastOperation = LastOperationNewSample;
    finishUndo();
    postFilter();
    return true;
}

// Replaces the selection with silence, or inserts it at the cursor, or at the front when there is
// neither.
bool SampleEditor::tool_generateSilence(const FilterParameters* parameters)
{
    if (!hasData() || parameters == nullptr)
        return false;
    const kw_int32 count = parameters->getInt(0);
    // A negative count is taken as 0; with a selection that makes the call a plain removal.
    const zp_uint32 inserted = count > 0 ? static_cast<zp_uint32>(count) : 0;
    const zp_uint32 length = sample->samplen;
    zp_uint32 at = 0;
    zp_uint32 removed = 0;
    Range range;
    if (getClampedSelection(range)) {
        at = range.start;
        removed = range.length();
    } else if (selectionStart >= 0 && selectionStart == selectionEnd) {
        at = static_cast<zp_uint32>(selectionStart) < length ? static_cast<zp_uint32>(selectionStart) : length;
    }
    zp_ubyte* block = allocFrames(static_cast<uint64_t>(length) - removed + inserted);
    if (block == nullptr)
        return false;

    preFilter(&SampleEditor::tool_generateSilence, parameters);
    prepareUndo();
    // The same order as in paste(): removal first, then insertion at the same position.
    Loop loop = loopOf(*sample);
    if (removed > 0)
        removeFromLoop(loop, at, static_cast<uint64_t>(at) + removed);
    insertIntoLoop(loop, at, inserted);
    storeLoop(*sample, loop);
    rebuildInto(block, at, removed, inserted, nullptr);
    validate();
    lastOperation = LastOperationResized;
    finishUndo();
    postFilter();
    return true;
}

// ---------------------------------------------------------------------------
// Cross-fade around a loop point

bool SampleEditor::isValidxFadeSelection() const
{
    // The selection must touch exactly one loop point. For a loop of 100..200, 80..120 and
    // 180..220 qualify, while 80..220 covers both points and is refused.
    if (!isEditableSample() || (sample->type & 3) == 0 || !hasValidSelection())
        return false;
    const zp_uint32 lo = static_cast<zp_uint32>(selectionStart < selectionEnd ? selectionStart : selectionEnd);
    const zp_uint32 hi = static_cast<zp_uint32>(selectionStart < selectionEnd ? selectionEnd : selectionStart);
    const zp_uint32 s = sample->loopstart;
    const uint64_t e = static_cast<uint64_t>(sample->loopstart) + sample->looplen;
    return (lo <= s && s <= hi && hi < e) || (s < lo && lo <= e && e <= hi);
}

bool SampleEditor::tool_xFadeSample(const FilterParameters* parameters)
{
    if (!isValidxFadeSelection())
        return false;
    const kw_int32 loopType = sample->type & 3;
    // Type 3 passes the selection check but has no fade here, so it is refused before preFilter().
    if (loopType != 1 && loopType != 2)
        return false;
    preFilter(&SampleEditor::tool_xFadeSample, parameters);

    const int64_t length = sample->samplen;
    const int64_t L = sample->looplen;
    const int64_t S = sample->loopstart;
    const int64_t E = S + L;
    int64_t a = selectionStart < selectionEnd ? selectionStart : selectionEnd;
    int64_t b = selectionStart < selectionEnd ? selectionEnd : selectionStart;
    // A selection at the loop end is moved back by one loop length, so the code below deals only
    // with a range around the start. With a loop of 100..200, 180..220 becomes 80..120.
    if (S < a) {
        a -= L;
        b -= L;
    }

    const size_t width = sample->is16Bit() ? 2 : 1;
    // Both sides of a fade read each other, so the mixing must read from an untouched copy;
    // otherwise later frames would blend values that are already mixed.
    std::unique_ptr<zp_ubyte[]> copied(new (std::nothrow) zp_ubyte[static_cast<size_t>(length) * width]);
    if (!copied) {
        // Balances the preFilter() above; no undo step has been opened yet.
        postFilter();
        return false;
    }
    for (int64_t i = 0; i < length; i++)
        writeRaw(copied.get(), width == 2, static_cast<zp_uint32>(i),
                 sample->getSampleValue(static_cast<zp_uint32>(i)));
    prepareUndo();

    const kw_int32 n = static_cast<kw_int32>(length);
    // Partner frames outside the sample are replaced by its first or last frame.
    auto readCopy = [&](int64_t i) {
        const int64_t c = i < 0 ? 0 : (i >= length ? length - 1 : i);
        return getFloatSampleFromWaveform(static_cast<kw_int32>(c), copied.get(), n);
    };
    // Frames before 0 or beyond the end are skipped.
    auto mix = [&](int64_t x, int64_t partner, float t) {
        if (x < 0 || x >= length)
            return;
        const float v = readCopy(x) * (1.0f - t) + readCopy(partner) * t;
        setFloatSampleInWaveform(static_cast<kw_int32>(x), v);
    };

    // Either distance is 0 when the selection begins or ends exactly at S. The loop that divides
    // by it then runs no steps.
    const float before = static_cast<float>(S - a);
    const float after = static_cast<float>(b - S);
    // The partner's share rises from 0 at a to one half at S, then falls back to 0 at b. With a
    // 80, S 100 and L 100, frame 90 takes a quarter of frame 190. The same weights apply around E
    // with the partners swapped, so the frames at S and E both become the average of the two and
    // the jump joins up.
    if (loopType == 1) {
        for (int64_t x = a; x < S; x++)
            mix(x, x + L, 0.5f * static_cast<float>(x - a) / before);
        for (int64_t x = S; x < b; x++)
            mix(x, x + L, 0.5f - 0.5f * static_cast<float>(x - S) / after);
        for (int64_t x = a + L; x < E; x++)
            mix(x, x - L, 0.5f * static_cast<float>(x - a - L) / before);
        for (int64_t x = E; x < b + L; x++)
            mix(x, x - L, 0.5f - 0.5f * static_cast<float>(x - E) / after);
    } else {
        for (int64_t x = a; x < S; x++)
            mix(x, S + (x - a), 0.5f * static_cast<float>(x - a) / before);
        // The partner is the mirror image about S: with S at 100, frame 105 blends with frame 95,
        // and its share fades out towards b.
        for (int64_t x = S; x < b; x++)
            mix(x, 2 * S - x, 0.5f - 0.5f * static_cast<float>(x - S) / after);
    }

    finishUndo();
    postFilter();
    return true;
}
