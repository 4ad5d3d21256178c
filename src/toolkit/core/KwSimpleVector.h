// A growable array of pointers that may own its elements. Capacity moves in
// steps of 16 so that adding and removing one at a time rarely reallocates.
#pragma once

#include "core/KwTypes.h"

// The array holds pointers, never the objects themselves: growing, shrinking and sorting move
// pointers, so an element keeps its address. With ownsElements set, elements must come from plain
// new, and removal, removeAll and the destructor delete them.
template<class T>
class KwSimpleVector
{
public:
    class SortRule
    {
    public:
        virtual kw_int32 compare(const T& left, const T& right) const = 0;

    protected:
        // Protected and non-virtual, so a rule can't be deleted through a SortRule pointer.
        ~SortRule() {}
    };

    explicit KwSimpleVector(kw_int32 initialCapacity = 16, bool ownsElements = false)
        : capacity(initialCapacity > 0 ? initialCapacity : 0),
          items(capacity > 0 ? new T*[capacity] : nullptr),
          count(0),
          owns(ownsElements)
    {
    }

    ~KwSimpleVector()
    {
        if (owns) {
            for (kw_int32 i = 0; i < count; i++)
                delete items[i];
        }
        delete[] items;
    }

    KwSimpleVector(const KwSimpleVector&) = delete;
    KwSimpleVector& operator=(const KwSimpleVector&) = delete;

    void add(T* element)
    {
        if (count >= capacity)
            reallocate(capacity + 16);
        items[count++] = element;
    }

    // An index out of range gives null, so asking an empty vector for get(size() - 1) is allowed.
    T* get(kw_int32 index) const
    {
        return (index >= 0 && index < count) ? items[index] : nullptr;
    }

    kw_int32 size() const { return count; }
    kw_int32 getCapacity() const { return capacity; }
    bool isEmpty() const { return count == 0; }
    bool isOwning() const { return owns; }

    // Index of the element, or -1.
    kw_int32 find(const T* element) const
    {
        for (kw_int32 i = 0; i < count; i++)
            if (items[i] == element)
                return i;
        return -1;
    }

    bool remove(kw_int32 index)
    {
        if (count == 0 || index < 0 || index >= count)
            return false;
        if (owns)
            delete items[index];
        for (kw_int32 i = index; i < count - 1; i++)
            items[i] = items[i + 1];
        count--;
        // Shrinks only when more than a full step is spare. Growing from 16 to 32 for a 17th
        // element, the array stays at 32 with 16 left and drops to 16 at 15, so adding and
        // removing around one boundary doesn't reallocate each time.
        if (capacity - count > 16)
            reallocate(capacity - 16);
        return true;
    }

    // Removes the element without deleting it, even from an owning vector.
    bool removeNoDelete(kw_int32 index)
    {
        // Ownership is switched off just for the call, so remove does the shifting and shrinking
        // but skips the delete. The caller then has the element to look after.
        const bool wasOwning = owns;
        owns = false;
        const bool removed = remove(index);
        owns = wasOwning;
        return removed;
    }

    void removeAll()
    {
        if (owns) {
            for (kw_int32 i = 0; i < count; i++)
                delete items[i];
        }
        // The capacity stays as it is, ready for refilling.
        count = 0;
    }

    void sort(const SortRule& rule, bool descending = false)
    {
        sortInternal(items, 0, count - 1, rule, descending);
    }

private:
    void reallocate(kw_int32 newCapacity)
    {
        T** newItems = newCapacity > 0 ? new T*[newCapacity] : nullptr;
        for (kw_int32 i = 0; i < count; i++)
            newItems[i] = items[i];
        delete[] items;
        items = newItems;
        capacity = newCapacity;
    }

    // Quicksort with the last element as pivot; compare is always called as
    // compare(element, pivot), and equal elements end on the pivot's right.
    static void sortInternal(T** a, kw_int32 l, kw_int32 r, const SortRule& rule, bool descending)
    {
        if (l >= r)
            return;
        const kw_int32 sign = descending ? -1 : 1;
        T* pivot = a[r];
        kw_int32 i = l, j = r - 1;
        for (;;) {
            // Needs no bounds check: the pivot sits at r and compares equal to itself, which stops
            // i there at the latest. The scan from the right has no such stop and tests j itself.
            while (sign * rule.compare(*a[i], *pivot) < 0)
                i++;
            while (j >= l && sign * rule.compare(*a[j], *pivot) >= 0)
                j--;
            if (i < j) {
                T* t = a[i];
                a[i] = a[j];
                a[j] = t;
                i++;
            } else {
                break;
            }
        }
        // i is now the first place whose element belongs on the pivot's right, so this swap puts
        // the pivot in its final position.
        if (i != r) {
            T* t = a[i];
            a[i] = a[r];
            a[r] = t;
        }
        sortInternal(a, l, i - 1, rule, descending);
        sortInternal(a, i + 1, r, rule, descending);
    }

    // Must stay declared before items, whose initializer reads it.
    kw_int32 capacity;
    T** items;
    kw_int32 count;
    bool owns;
};
