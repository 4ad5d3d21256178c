// A key-binding table: virtual key plus exact modifier state to a handler,
// looked up in the order the rows were added; the first match wins.
#pragma once

#include "core/KwAssert.h"
#include "core/KwTypes.h"

template<class Type>
class KwKeyBindings
{
public:
    static constexpr kw_uint32 maxBindings = 256;
    // A mask that matches whatever modifiers are held.
    static constexpr kw_uint32 anyModifier = 0xFFFF;

    struct Binding
    {
        kw_uint16 key;
        // OR of ModAlt, ModShift, ModCtrl, exactly as held; or anyModifier.
        kw_uint32 modifierMask;
        Type handler;
    };

    KwKeyBindings() : rows(), count(0) {}

    // A full table drops the row.
    void addBinding(kw_uint16 key, kw_uint32 modifierMask, Type handler)
    {
        if (count >= maxBindings)
            return;
        rows[count].key = key;
        rows[count].modifierMask = modifierMask;
        rows[count].handler = handler;
        count++;
    }

    // The handler of the first row for the key under these modifiers. The
    // walk ends at the first row without a handler.
    bool getBinding(kw_uint16 key, kw_uint32 modifiers, Type& handler) const
    {
        for (kw_uint32 i = 0; i < count; i++) {
            const Binding& row = rows[i];
            if (row.handler == Type())
                break;
            if (row.key == key && (row.modifierMask == anyModifier || row.modifierMask == modifiers)) {
                handler = row.handler;
                return true;
            }
        }
        return false;
    }

    kw_uint32 getNumBindings() const { return count; }
    // Row index (below getNumBindings()).
    const Binding& getBindingAt(kw_uint32 index) const
    {
        KW_ASSERT(index < count);
        return rows[index];
    }

private:
    Binding rows[maxBindings];
    kw_uint32 count;
};
