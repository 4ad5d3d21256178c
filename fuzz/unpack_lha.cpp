// links: compression rideruvez toolkit platform
// testdata: archives
#include "lha/unlha.h"

#include <cstring>

namespace {

class MemoryStreamer : public CLhaArchive::StreamerBase
{
public:
    // The buffer is borrowed and must outlive the streamer.
    MemoryStreamer(const uint8_t* d, size_t n) : data(d), size((zp_uint32)n) {}
    zp_ubyte get(zp_uint32 offset) override { return offset < size ? data[offset] : 0; }
    zp_uint32 read(void* destination, zp_uint32 offset, zp_uint32 length) override
    {
        // This test comes first so that size - offset below cannot wrap.
        if (offset >= size)
            return 0;
        const zp_uint32 n = length < size - offset ? length : size - offset;
        std::memcpy(destination, data + offset, n);
        return n;
    }

private:
    const uint8_t* data;
    zp_uint32 size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStreamer streamer(data, size);
    ModuleIdentifyNotifier notifier;
    CLhaArchive archive(streamer, (zp_uint32)size, &notifier);
    // With a notifier set, ExtractFile decodes member after member until one is recognised as a
    // module, so a single input can exercise several decoding methods.
    if (archive.IsArchive())
        archive.ExtractFile();
    return 0;
}
