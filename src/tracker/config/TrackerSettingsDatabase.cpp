/*
 * Stores settings as pairs of texts and moves them to and from a stream or file. serialize chooses
 * between write and read by how the stream was opened. Writing to a path first collects the bytes
 * in a ByteSink and then hands them to AtomicSave in one piece, while reading goes through
 * BoundedReader, which tracks how many bytes remain. The key limit is checked on both ways before
 * a pair is moved.
 */
#include "config/TrackerSettingsDatabase.h"

#include "document/AtomicSave.h"
#include "module/XMFile.h"

#include <cstring>

namespace {

// Collects what serialize writes, so that the file can be replaced in one
// atomic step.
class ByteSink : public XMFileBase
{
public:
    // The sink takes bytes at its end and nothing else, so a read yields nothing and a seek fails.
    int read(void*, int, int) override { return 0; }
    int write(const void* buffer, int size, int count) override
    {
        // Without this check a negative size or count would become a huge size_t in the product
        // below.
        if (size <= 0 || count <= 0)
            return 0;
        const size_t n = static_cast<size_t>(size) * static_cast<size_t>(count);
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return static_cast<int>(n);
    }
    int seek(unsigned int, SeekOffsetTypes) override { return -1; }
    unsigned int pos() override { return static_cast<unsigned int>(bytes.size()); }
    unsigned int size() override { return static_cast<unsigned int>(bytes.size()); }
    const char* getFileName() override { return "settings"; }
    const char* getFileNameASCII() override { return "settings"; }
    bool isOpen() override { return true; }
    bool isOpenForWriting() override { return true; }

    std::vector<unsigned char> bytes;
};

// Reads from a stream of known remaining length, so that no length taken
// from the file is trusted before the bytes behind it are known to exist.
class BoundedReader
{
public:
    explicit BoundedReader(XMFileBase& f) : file(f), left(0)
    {
        const unsigned int size = file.size(), pos = file.pos();
        // A position at or past the end gives zero; the plain subtraction would wrap to a huge
        // count.
        left = size > pos ? size - pos : 0;
    }

    bool readDword(kw_uint32& value)
    {
        unsigned char b[4];
        if (!readBytes(b, 4))
            return false;
        value = LittleEndian::GET_DWORD(b);
        return true;
    }

    bool readText(KwString& text)
    {
        kw_uint32 length;
        // left no longer includes the four length bytes here. With 10 bytes remaining before the
        // call, a length of 7 is refused because 6 are left. The test also keeps the resize below
        // within the size of the stream.
        if (!readDword(length) || length > left)
            return false;
        if (length == 0) {
            text = KwString();
            return true;
        }
        buffer.resize(length);
        if (!readBytes(buffer.data(), length))
            return false;
        // As a C text: an embedded zero ends it.
        text = KwString(buffer.data(), static_cast<kw_uint32>(strnlen(buffer.data(), length)));
        return true;
    }

private:
    bool readBytes(void* out, kw_uint32 count)
    {
        if (count > left)
            return false;
        const int got = file.read(out, 1, static_cast<int>(count));
        if (got != static_cast<int>(count)) {
            // After a short read the true position is uncertain, so nothing more is taken as
            // available and the next number or non-empty text fails at once.
            left = 0;
            return false;
        }
        left -= count;
        return true;
    }

    XMFileBase& file;
    kw_uint32 left;
    std::vector<char> buffer;
};

} // namespace

TrackerSettingsDatabase::TrackerSettingsDatabase(kw_int32 keyLimit) : maxKeys(keyLimit) {}

TrackerSettingsDatabase::TrackerSettingsDatabase(const TrackerSettingsDatabase& other)
    : KwDictionary(other), maxKeys(other.maxKeys)
{
}

TrackerSettingsDatabase& TrackerSettingsDatabase::operator=(const TrackerSettingsDatabase& other)
{
    if (this != &other) {
        KwDictionary::operator=(other);
        maxKeys = other.maxKeys;
    }
    return *this;
}

void TrackerSettingsDatabase::dump()
{
    for (KwDictionaryKey* key = getFirstKey(); key != nullptr; key = getNextKey()) {
    }
}

bool TrackerSettingsDatabase::serialize(XMFileBase& file)
{
    return file.isOpenForWriting() ? write(file) : read(file);
}

bool TrackerSettingsDatabase::write(XMFileBase& file)
{
    if (maxKeys >= 0 && size() > maxKeys)
        return false;
    file.writeDword(static_cast<kw_uint32>(size()));
    // getNextKey takes no position, so the dictionary itself keeps the place of the walk. A second
    // walk over the same store inside this loop would disturb it.
    for (KwDictionaryKey* key = getFirstKey(); key != nullptr; key = getNextKey()) {
        const KwString& k = key->getKey();
        const KwString& v = key->getStringValue();
        file.writeDword(k.length());
        file.writeString(k.getStrBuffer());
        file.writeDword(v.length());
        file.writeString(v.getStrBuffer());
    }
    return true;
}

bool TrackerSettingsDatabase::read(XMFileBase& file)
{
    BoundedReader reader(file);
    kw_uint32 count;
    // A stream too short for a count, such as an empty file, is accepted and leaves the store as
    // it was.
    if (!reader.readDword(count))
        return true;
    // A count above 0x7FFFFFFF turns negative here; it passes the key limit and the loop then
    // reads no pair.
    const kw_int32 n = static_cast<kw_int32>(count);
    if (maxKeys >= 0 && n > maxKeys)
        return false;
    // A count beyond the pairs present simply ends at the end of the file.
    for (kw_int32 i = 0; i < n && i < maxPairsRead; i++) {
        KwString key, value;
        // Both texts are read before anything is stored, so a pair cut off after its key leaves no
        // trace.
        if (!reader.readText(key) || !reader.readText(value))
            break;
        store(key, value);
    }
    return true;
}

std::vector<unsigned char> TrackerSettingsDatabase::toBytes()
{
    ByteSink sink;
    write(sink);
    return sink.bytes;
}

bool TrackerSettingsDatabase::readFile(const char* path)
{
    if (path == nullptr || !XMFile::exists(path))
        return false;
    XMFile file(path, false);
    if (!file.isOpen())
        return false;
    return read(file);
}

bool TrackerSettingsDatabase::writeFile(const char* path)
{
    // toBytes does not report a refusal and would return an empty vector, which would then replace
    // the file with an empty one. The limit is therefore tested before it is called.
    if (maxKeys >= 0 && size() > maxKeys)
        return false;
    const std::vector<unsigned char> bytes = toBytes();
    return AtomicSave::saveBytes(path, bytes.data(), bytes.size());
}
