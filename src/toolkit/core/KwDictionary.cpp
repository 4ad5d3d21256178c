/*
 * Keeps key and value pairs in insertion order in a vector that owns them, and finds a key by
 * linear search. Numbers are kept as text, so every value fits the same one-line form that
 * serializeToString writes and createFromString reads. Enumeration state lives in the dictionary
 * itself, so only one walk can run at a time: getFirstKey starts it, getNextKey advances it.
 */
#include "core/KwDictionary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// 4294967295 becomes "-1", and getIntValue turns "-1" back into 4294967295. The longest text,
// "-2147483648", needs 12 bytes with its terminator, so 16 are enough.
KwString KwDictionaryKey::numberText(unsigned int v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", static_cast<int>(v));
    return KwString(buffer);
}

KwDictionaryKey::KwDictionaryKey(const KwString& k, const KwString& v) : key(k), value(v) {}

KwDictionaryKey::KwDictionaryKey(const KwString& k, unsigned int v) : key(k), value(numberText(v)) {}

KwDictionaryKey::KwDictionaryKey(const KwDictionaryKey& other) : key(other.key), value(other.value) {}

void KwDictionaryKey::store(unsigned int v)
{
    value = numberText(v);
}

unsigned int KwDictionaryKey::getIntValue() const
{
    // "%i" reads 32 bits; strtoll takes the same forms (sign, 0x, leading 0)
    // and the result wraps to 32 bits like the conversion does.
    const long long v = std::strtoll(value.getStrBuffer(), nullptr, 0);
    return static_cast<unsigned int>(v);
}

KwDictionary::KwDictionary() : keys(new KwSimpleVector<KwDictionaryKey>(16, true)), enumerating(false), enumerationIndex(0)
{
}

KwDictionary::KwDictionary(const KwDictionary& other)
    : keys(new KwSimpleVector<KwDictionaryKey>(other.keys->getCapacity() > 0 ? other.keys->getCapacity() : 16, true)),
      enumerating(false),
      enumerationIndex(0)
{
    copyPairs(other);
}

KwDictionary& KwDictionary::operator=(const KwDictionary& other)
{
    // Without this test a self-assignment would empty the list before copying from it.
    if (this == &other)
        return *this;
    keys->removeAll();
    copyPairs(other);
    return *this;
}

KwDictionary::~KwDictionary()
{
    delete keys;
}

// Allocates a new pair for each entry, since both vectors delete their own elements; sharing
// pointers would free them twice.
void KwDictionary::copyPairs(const KwDictionary& other)
{
    for (int i = 0; i < other.keys->size(); i++)
        keys->add(new KwDictionaryKey(*other.keys->get(i)));
}

KwDictionaryKey* KwDictionary::restore(const KwString& key) const
{
    for (int i = 0; i < keys->size(); i++)
        if (keys->get(i)->getKey() == key)
            return keys->get(i);
    return nullptr;
}

// An existing key is changed in place and keeps its position; a new key goes to the end.
void KwDictionary::store(const KwString& key, const KwString& value)
{
    KwDictionaryKey* pair = restore(key);
    if (pair != nullptr)
        pair->store(value);
    else
        keys->add(new KwDictionaryKey(key, value));
}

void KwDictionary::store(const KwString& key, unsigned int value)
{
    KwDictionaryKey* pair = restore(key);
    if (pair != nullptr)
        pair->store(value);
    else
        keys->add(new KwDictionaryKey(key, value));
}

KwDictionaryKey* KwDictionary::getFirstKey()
{
    if (keys->size() == 0)
        return nullptr;
    // Pair 0 is returned here, so the index already points at the second pair.
    enumerationIndex = 1;
    enumerating = true;
    return keys->get(0);
}

KwDictionaryKey* KwDictionary::getNextKey()
{
    if (!enumerating)
        return nullptr;
    KwDictionaryKey* pair = keys->get(enumerationIndex);
    enumerationIndex++;
    if (enumerationIndex >= keys->size()) {
        enumerating = false;
        enumerationIndex = 0;
    }
    return pair;
}

void KwDictionary::stopEnumeration()
{
    enumerating = false;
    enumerationIndex = 0;
}

// Nothing is escaped: a key containing "=" or a value containing ";" does not come back the same
// from createFromString.
KwString KwDictionary::serializeToString() const
{
    KwString text;
    for (int i = 0; i < keys->size(); i++) {
        if (i > 0)
            text.append(";");
        text.append(keys->get(i)->getKey());
        text.append("=");
        text.append(keys->get(i)->getStringValue());
    }
    return text;
}

// For "a=1;b=x=y" the first pass stores a with 1 and moves start to 4; the second stores b with
// "x=y", because only the first "=" splits a pair. A repeated key keeps its last value, and a
// trailing ";" is accepted.
KwDictionary* KwDictionary::createFromString(const KwString& text)
{
    const char* s = text.getStrBuffer();
    const kw_uint32 len = text.length();
    if (len == 0)
        return nullptr;
    KwDictionary* dictionary = new KwDictionary();
    kw_uint32 start = 0;
    while (start < len) {
        const char* eq = static_cast<const char*>(std::memchr(s + start, '=', len - start));
        // One piece without "=" rejects the whole text, including pairs already read.
        if (eq == nullptr) {
            delete dictionary;
            return nullptr;
        }
        const kw_uint32 keyEnd = static_cast<kw_uint32>(eq - s);
        kw_uint32 valueEnd = keyEnd + 1;
        while (valueEnd < len && s[valueEnd] != ';')
            valueEnd++;
        dictionary->store(KwString(s + start, keyEnd - start), KwString(s + keyEnd + 1, valueEnd - keyEnd - 1));
        start = valueEnd + 1;
    }
    return dictionary;
}

// Copies the bits instead of rounding: 1.0f gives 1065353216, which survives storage as text and
// converts back exactly.
unsigned int KwDictionary::convertFloatToIntNonLossy(float value)
{
    unsigned int bits;
    static_assert(sizeof(bits) == sizeof(value), "float is 32 bits");
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float KwDictionary::convertIntToFloatNonLossy(unsigned int bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
