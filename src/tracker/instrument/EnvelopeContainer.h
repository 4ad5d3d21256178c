// A fixed number of whole envelope records (the predefined volume or
// panning envelopes) and the hexadecimal text form in which the settings
// keep one envelope: count, sustain, loop start, loop end, type and speed as
// two digits each, then four digits of x and four of y per point.
#pragma once

#include "core/KwString.h"
#include "core/KwTypes.h"
#include "module/XModule.h"

class EnvelopeContainer
{
public:
    // Every slot starts as an envelope without points (all bytes zero).
    explicit EnvelopeContainer(kw_int32 count);
    ~EnvelopeContainer();

    EnvelopeContainer(const EnvelopeContainer&) = delete;
    EnvelopeContainer& operator=(const EnvelopeContainer&) = delete;

    // Copies the whole record; an index outside the slots stores nothing.
    void store(kw_int32 index, const TEnvelope& envelope);
    // The stored record, null outside the slots.
    const TEnvelope* restore(kw_int32 index) const;
    kw_int32 getNumEnvelopes() const { return numEnvelopes; }

    static KwString encodeEnvelope(const TEnvelope& envelope);
    // The text may come from a settings file anyone can edit: only its own
    // characters are read, the count is at most 12 and at most the points
    // the text holds, and the sustain and loop indices name points it has.
    static TEnvelope decodeEnvelope(const KwString& text);

private:
    TEnvelope* envelopes;
    kw_int32 numEnvelopes;
};
