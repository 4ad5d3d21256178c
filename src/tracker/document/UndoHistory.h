// The undo stacks of the last few objects an editor left, so that switching
// back to a pattern, sample or envelope brings its steps back. A key names
// the object (a record's address, or an envelope's list and index) and is
// only compared; Key() is the key of no object.
#pragma once

#include "core/KwAssert.h"
#include "core/KwUndoStack.h"

template<class Key, class Type>
class UndoHistory
{
public:
    struct Entry
    {
        Key key;
        KwUndoStack<Type>* undoStack;
    };

    explicit UndoHistory(kw_int32 historySize)
        : patternHistory(new Entry[historySize > 0 ? historySize : 1]), patternHistoryNumEntries(0),
          size(historySize > 0 ? historySize : 1)
    {
        for (kw_int32 i = 0; i < size; i++)
            patternHistory[i] = Entry{Key(), nullptr};
    }

    ~UndoHistory()
    {
        for (kw_int32 i = 0; i < patternHistoryNumEntries; i++)
            delete patternHistory[i].undoStack;
        delete[] patternHistory;
    }

    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Files oldStack under oldKey (when given), then hands out the stack filed
    // for newKey, or null. The caller owns what it gets. When the history is
    // full, filing drops the oldest stack first, even if it is newKey's.
    KwUndoStack<Type>* getUndoStack(const Key& newKey, const Key& oldKey, KwUndoStack<Type>* oldStack)
    {
        if (oldStack) {
            if (patternHistoryNumEntries < size) {
                KW_ASSERT(patternHistory[patternHistoryNumEntries].key == Key());
                KW_ASSERT(patternHistory[patternHistoryNumEntries].undoStack == nullptr);
                patternHistory[patternHistoryNumEntries++] = Entry{oldKey, oldStack};
            } else {
                KW_ASSERT(patternHistoryNumEntries == size);
                delete patternHistory[0].undoStack;
                for (kw_int32 i = 0; i < size - 1; i++)
                    patternHistory[i] = patternHistory[i + 1];
                patternHistory[size - 1] = Entry{oldKey, oldStack};
            }
        }

        for (kw_int32 i = 0; i < patternHistoryNumEntries; i++) {
            if (!(patternHistory[i].key == newKey))
                continue;
            KwUndoStack<Type>* found = patternHistory[i].undoStack;
            for (kw_int32 j = i; j < patternHistoryNumEntries - 1; j++)
                patternHistory[j] = patternHistory[j + 1];
            patternHistoryNumEntries--;
            patternHistory[patternHistoryNumEntries] = Entry{Key(), nullptr};
            return found;
        }
        return nullptr;
    }

    // Drops the stack filed for the key, when there is one.
    void forget(const Key& key) { delete getUndoStack(key, Key(), nullptr); }

    kw_int32 getNumEntries() const { return patternHistoryNumEntries; }
    // The filed (object, stack) pairs, oldest first, for a look at them.
    const Entry& getEntry(kw_int32 i) const { return patternHistory[i]; }
    kw_int32 getSize() const { return size; }

private:
    Entry* patternHistory;
    kw_int32 patternHistoryNumEntries;
    kw_int32 size;
};
