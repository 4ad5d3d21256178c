/*
 * Builds event records with a fixed inline payload and tracks which modifier keys are down. Normal
 * and forced modifier bits sit in two file-wide sets that getKeyModifier merges, while each
 * KeyboardBindingHandler follows key events in a set of its own.
 */
#include "core/KwEvent.h"

#include "core/KwAssert.h"

#include <cstring>

KwEvent::KwEvent(EEventDescriptor eventId, const void* data, kw_int32 dataSize, kw_int32 meta)
    : id(eventId), payloadSize(dataSize), metaData(meta)
{
    // No sender builds more; a larger payload is a programming error.
    KW_ASSERT(dataSize >= 0 && dataSize <= maxPayloadSize);
    // The copy is skipped for an empty payload because data may then be null, which memcpy must
    // not be given.
    if (dataSize > 0) {
        KW_ASSERT(data != nullptr);
        std::memcpy(payload, data, static_cast<size_t>(dataSize));
    }
    // A receiver that reads a point from a shorter payload reads zeros, not
    // leftovers.
    std::memset(payload + dataSize, 0, static_cast<size_t>(maxPayloadSize - dataSize));
}

static kw_uint32 keyModifier = 0;
static kw_uint32 forceKeyModifier = 0;

static KwKeyModifierQuery keyModifierQuery = nullptr;

void setKeyModifierQuery(KwKeyModifierQuery query)
{
    keyModifierQuery = query;
}

void QueryKeyModifiers()
{
    if (keyModifierQuery != nullptr)
        keyModifierQuery();
}

void setKeyModifier(KeyModifiers bits)
{
    keyModifier |= bits;
}

void clearKeyModifier(KeyModifiers bits)
{
    keyModifier &= ~static_cast<kw_uint32>(bits);
}

void setForceKeyModifier(KeyModifiers bits)
{
    forceKeyModifier |= bits;
}

void clearForceKeyModifier(KeyModifiers bits)
{
    forceKeyModifier &= ~static_cast<kw_uint32>(bits);
}

// The query runs first so that the normal set is current. With Shift (2) in that set and Ctrl (4)
// forced, the result is 6; clearing one set leaves the other's bits alone.
KeyModifiers getKeyModifier()
{
    QueryKeyModifiers();
    return static_cast<KeyModifiers>(forceKeyModifier | keyModifier);
}

kw_int32 KeyboardBindingHandler::processKeyEvents(const KwEvent* event)
{
    const EEventDescriptor id = event->getID();
    if (id != evKeyPress && id != evKeyRelease)
        return 0;
    kw_uint32 bit;
    switch (event->getKey().keyCode) {
    case VK_SHIFT: bit = ModShift; break;
    case VK_CONTROL: bit = ModCtrl; break;
    case VK_ALT: bit = ModAlt; break;
    default: return 0;
    }
    // Here keyModifier is the handler's member, which hides the file-wide variable of the same
    // name.
    if (id == evKeyPress)
        keyModifier |= bit;
    else
        keyModifier &= ~bit;
    return 1;
}
