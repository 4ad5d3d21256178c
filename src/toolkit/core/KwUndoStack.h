// A bounded history of owned copies that drops its oldest entry when full.
// The editors read and change the fields directly.
#pragma once

#include "core/KwTypes.h"

template<class T>
class KwUndoStack
{
public:
    explicit KwUndoStack(kw_int32 stackCapacity = 1024)
        : capacity(stackCapacity), stack(new T*[stackCapacity + 1]), curIndex(-1), topIndex(0), overflow(false)
    {
        for (kw_int32 i = 0; i <= capacity; i++)
            stack[i] = nullptr;
    }

    ~KwUndoStack()
    {
        for (kw_int32 i = 0; i <= capacity; i++)
            delete stack[i];
        delete[] stack;
    }

    KwUndoStack(const KwUndoStack&) = delete;
    KwUndoStack& operator=(const KwUndoStack&) = delete;

    kw_int32 Push(const T& value)
    {
        if (curIndex < capacity - 1) {
            curIndex++;
        } else {
            delete stack[0];
            for (kw_int32 i = 0; i <= curIndex; i++)
                stack[i] = stack[i + 1];
            overflow = true;
        }
        delete stack[curIndex];
        stack[curIndex] = new T(value);
        topIndex = curIndex;
        return curIndex;
    }

    // One step back: the entry at the current index, or null.
    T* Pop()
    {
        if (curIndex == -1)
            return nullptr;
        return stack[curIndex--];
    }

    // One step forward, or null.
    T* Advance()
    {
        if (topIndex == curIndex + 1)
            return nullptr;
        if (curIndex < topIndex - 1)
            curIndex++;
        return stack[curIndex + 1];
    }

    bool IsEmpty() const { return curIndex == -1; }
    bool IsTop() const { return topIndex == curIndex + 1; }

    kw_int32 capacity;
    T** stack;
    kw_int32 curIndex;
    kw_int32 topIndex;
    bool overflow;
};
