/*
 * Keeps a fixed array of envelope records, copied in whole and lent out by pointer, and separately
 * turns single records into hex text and back. Encoding writes 12 header digits and 8 per point;
 * decoding reads the same places and limits the count first, because the point indices and the
 * point loop depend on it.
 */
#include "instrument/EnvelopeContainer.h"

#include "instrument/EnvelopeEditor.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr kw_uint32 HeaderDigits = 12;
constexpr kw_uint32 PointDigits = 8;

// A digit of the text; anything else, and every place beyond the text,
// reads as 0.
kw_uint32 digitAt(const char* text, kw_uint32 length, kw_uint32 index)
{
    if (index >= length)
        return 0;
    const char c = text[index];
    if (c >= '0' && c <= '9')
        return static_cast<kw_uint32>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<kw_uint32>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<kw_uint32>(c - 'a' + 10);
    return 0;
}

kw_uint32 byteAt(const char* text, kw_uint32 length, kw_uint32 index)
{
    return (digitAt(text, length, index) << 4) | digitAt(text, length, index + 1);
}

kw_uint32 wordAt(const char* text, kw_uint32 length, kw_uint32 index)
{
    return (byteAt(text, length, index) << 8) | byteAt(text, length, index + 2);
}

// Writes the highest digit first and drops bits above the requested width: 10 in four digits is
// "000A".
void appendHex(std::string& out, kw_uint32 value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int d = digits - 1; d >= 0; d--)
        out += hex[(value >> (4 * d)) & 15];
}

} // namespace

// A count of zero or less still allocates one record, but numEnvelopes stays 0, so store and
// restore refuse every index.
EnvelopeContainer::EnvelopeContainer(kw_int32 count)
    : envelopes(new TEnvelope[count > 0 ? count : 1]), numEnvelopes(count > 0 ? count : 0)
{
    std::memset(envelopes, 0, sizeof(TEnvelope) * static_cast<size_t>(count > 0 ? count : 1));
}

EnvelopeContainer::~EnvelopeContainer()
{
    delete[] envelopes;
}

void EnvelopeContainer::store(kw_int32 index, const TEnvelope& envelope)
{
    if (index >= 0 && index < numEnvelopes)
        std::memcpy(&envelopes[index], &envelope, sizeof(TEnvelope));
}

const TEnvelope* EnvelopeContainer::restore(kw_int32 index) const
{
    if (index < 0 || index >= numEnvelopes)
        return nullptr;
    return &envelopes[index];
}

// The length follows from num alone: two points give 12 + 2 * 8 = 28 characters. A point at x 10,
// y 128 is written as "000A0080".
KwString EnvelopeContainer::encodeEnvelope(const TEnvelope& envelope)
{
    std::string text;
    text.reserve(HeaderDigits + PointDigits * envelope.num);
    for (kw_uint32 value : {envelope.num, envelope.sustain, envelope.loops, envelope.loope, envelope.type,
                            envelope.speed})
        appendHex(text, value, 2);
    for (kw_int32 i = 0; i < envelope.num; i++) {
        appendHex(text, envelope.env[i][0], 4);
        appendHex(text, envelope.env[i][1], 4);
    }
    return KwString(text.c_str());
}

TEnvelope EnvelopeContainer::decodeEnvelope(const KwString& text)
{
    TEnvelope envelope;
    std::memset(&envelope, 0, sizeof(envelope));
    const char* s = text.getStrBuffer();
    const kw_uint32 length = text.length();

    kw_uint32 num = byteAt(s, length, 0);
    // The comparison keeps the unsigned subtraction from wrapping on a short text. An incomplete
    // last point isn't counted: 30 characters hold (30 - 12) / 8 = 2 points, even if the header
    // claims 5.
    const kw_uint32 pointsInText = length > HeaderDigits ? (length - HeaderDigits) / PointDigits : 0;
    if (num > pointsInText)
        num = pointsInText;
    if (num > static_cast<kw_uint32>(EnvelopeEditor::MaxPoints))
        num = EnvelopeEditor::MaxPoints;

    // Without points the indices are held at 0, as num - 1 would wrap. With 3 points an index of 7
    // becomes 2.
    const kw_uint32 lastIndex = num > 0 ? num - 1 : 0;
    auto index = [&](kw_uint32 at) {
        const kw_uint32 v = byteAt(s, length, at);
        return static_cast<zp_ubyte>(v > lastIndex ? lastIndex : v);
    };
    envelope.num = static_cast<zp_ubyte>(num);
    envelope.sustain = index(2);
    envelope.loops = index(4);
    envelope.loope = index(6);
    envelope.type = static_cast<zp_ubyte>(byteAt(s, length, 8));
    envelope.speed = static_cast<zp_ubyte>(byteAt(s, length, 10));
    for (kw_uint32 i = 0; i < num; i++) {
        const kw_uint32 at = HeaderDigits + PointDigits * i;
        envelope.env[i][0] = static_cast<zp_uword>(wordAt(s, length, at));
        envelope.env[i][1] = static_cast<zp_uword>(wordAt(s, length, at + 4));
    }
    return envelope;
}
