#include "gzip/DecompressorGZIP.h"

#include "front/UnpackOutput.h"
#include "module/XMFile.h"

#include <memory>
#include <new>
#include <zlib.h>

namespace {
const int BufferSize = 65536;
const zp_uint32 SmallestMember = 18;
}

bool DecompressorGZIP::identify(XMFile& f)
{
    f.seek(0);
    zp_ubyte head[4];
    // A member holds at least its 10-byte header and 8-byte trailer.
    if (f.size() < SmallestMember || f.read(head, 1, 4) != 4)
        return false;
    // 1F 8B: gzip; 08: deflate; then any flags but the reserved three: with
    // or without a stored name, comment, extra field or header CRC.
    return head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08 && (head[3] & 0xE0) == 0;
}

bool DecompressorGZIP::doesServeHint(Hints) const
{
    return true;
}

const KwSimpleVector<Descriptor>& DecompressorGZIP::getDescriptors(Hints) const
{
    return setSingleDescriptor("gz", "GZIP Archive");
}

bool DecompressorGZIP::decompress(const KwString& outFileName, Hints)
{
    gzFile in = gzopen(fileName.getStrBuffer(), "rb");
    if (!in)
        return false;
    std::unique_ptr<zp_ubyte[]> buffer(new (std::nothrow) zp_ubyte[BufferSize]);
    if (!buffer) {
        gzclose(in);
        return false;
    }
    UnpackOutput out(outFileName);
    bool ok = out.isOpen();
    while (ok) {
        const int n = gzread(in, buffer.get(), BufferSize);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else if (!out.write(buffer.get(), (zp_uint32)n)) {
            // Past the output bound, or the disk refused the bytes.
            ok = false;
        }
    }
    // gzclose reports a bad trailer (CRC or length) that the reads did not.
    if (gzclose(in) != Z_OK)
        ok = false;
    return out.close() && ok;
}
