// links: compression rideruvez toolkit platform
// testdata: archives
#include "lzx/unlzx.h"
#include "module/XModule.h"

#include "../tests/support/MemoryFile.h"

#include <cstring>

namespace {

// Keeps each member's head and asks the module readers about it.
class HeadSink : public Unlzx::MemberSink
{
public:
    void begin(zp_uint32) override
    {
        // Zeroing the head lets a member shorter than the buffer be identified with zero padding,
        // free of the previous member's bytes.
        std::memset(head, 0, sizeof head);
        filled = 0;
        total = 0;
    }
    bool write(const zp_ubyte* data, zp_uint32 length) override
    {
        // Once the head is full, n becomes 0 and further data is merely counted in total.
        const zp_uint32 n = length < sizeof head - filled ? length : (zp_uint32)sizeof head - filled;
        std::memcpy(head + filled, data, n);
        filled += n;
        total += length;
        return true;
    }
    // The module readers receive the whole length with only the head, and an incomplete member is
    // refused unseen.
    bool end(bool complete) override { return complete && XModule::identifyModule(head, total) != nullptr; }

private:
    zp_ubyte head[XModule::IdentifyBufferSize];
    zp_uint32 filled = 0;
    zp_uint32 total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zt_test::MemoryFile archive(data, size);
    Unlzx reader(KwString(), nullptr);
    HeadSink sink;
    bool found = false;
    reader.processArchive(archive, sink, found);
    return 0;
}
