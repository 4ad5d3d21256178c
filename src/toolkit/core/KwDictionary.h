// A small ordered store of named text values with a one-line text form
// ("key=value" pairs joined by ";").
#pragma once

#include "core/KwSimpleVector.h"
#include "core/KwString.h"

class KwDictionaryKey
{
public:
    KwDictionaryKey(const KwString& key, const KwString& value);
    KwDictionaryKey(const KwString& key, unsigned int value);
    KwDictionaryKey(const KwDictionaryKey& other);

    void store(const KwString& value) { this->value = value; }
    void store(unsigned int value);
    // The value text read as a "%i" number (decimal, 0x hex or 0 octal).
    unsigned int getIntValue() const;
    const KwString& getKey() const { return key; }
    const KwString& getStringValue() const { return value; }

    // A number as stored: its bit pattern as a signed decimal.
    static KwString numberText(unsigned int value);

private:
    KwDictionaryKey& operator=(const KwDictionaryKey&) = delete;

    const KwString key;
    KwString value;
};

class KwDictionary
{
public:
    KwDictionary();
    KwDictionary(const KwDictionary& other);
    KwDictionary& operator=(const KwDictionary& other);
    ~KwDictionary();

    void store(const KwString& key, const KwString& value);
    void store(const KwString& key, unsigned int value);
    KwDictionaryKey* restore(const KwString& key) const;
    KwDictionaryKey* getKeyToModify(const KwString& key) const { return restore(key); }
    int size() const { return keys->size(); }

    KwDictionaryKey* getFirstKey();
    KwDictionaryKey* getNextKey();
    void stopEnumeration();

    KwString serializeToString() const;
    // A new dictionary that the caller deletes, or null for an empty or
    // malformed text.
    static KwDictionary* createFromString(const KwString& text);

    static unsigned int convertFloatToIntNonLossy(float value);
    static float convertIntToFloatNonLossy(unsigned int value);

private:
    void copyPairs(const KwDictionary& other);

    KwSimpleVector<KwDictionaryKey>* keys;
    bool enumerating;
    int enumerationIndex;
};
