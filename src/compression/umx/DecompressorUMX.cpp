/*
 * Finds a module signature near the start of a package and copies everything from the module's
 * first byte to the end of the file. Both identify and decompress rely on findModule, but only
 * decompress also asks XModule whether a reader takes the data, so a package that identify accepts
 * can still fail to unpack.
 */
#include "umx/DecompressorUMX.h"

#include "front/UnpackOutput.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstring>
#include <memory>
#include <new>

namespace {
// Must not fall below ScanBytes, as decompress reads the scanned bytes into the same buffer.
const int BufferSize = 65536;
const int ScanBytes = 1500;

bool at(const zp_ubyte* head, int length, int offset, const char* text)
{
    const int n = (int)std::strlen(text);
    // The range test comes first, so a signature cut off by the end of the data is no match and
    // memcmp stays inside it.
    return offset + n <= length && std::memcmp(head + offset, text, (size_t)n) == 0;
}
} // namespace

bool DecompressorUMX::identify(XMFile& f)
{
    f.seek(0);
    if (f.readDword() != 0x9E2A83C1)
        return false;
    // A package this kind can unpack holds a module it finds; the tag alone,
    // or a package of other things, is none.
    zp_ubyte head[ScanBytes];
    if (f.seek(0) != 0)
        return false;
    return findModule(head, f.read(head, 1, ScanBytes)) >= 0;
}

bool DecompressorUMX::doesServeHint(Hints hint) const
{
    return hint == HintAll || hint == HintModules;
}

const KwSimpleVector<Descriptor>& DecompressorUMX::getDescriptors(Hints) const
{
    return setSingleDescriptor("umx", "Unreal Data File");
}

int DecompressorUMX::findModule(const zp_ubyte* head, int length)
{
    // The lowest signature offset wins, whichever module would start first.
    for (int i = 0; i < length && i < ScanBytes; i++) {
        if (at(head, length, i, "Extended Module:") || at(head, length, i, "IMPM"))
            return i;
        if (i > 44 && at(head, length, i, "SCRM"))
            return i - 44;
        // This signature lies 1080 bytes into its module. With 1500 bytes scanned, the module can
        // start at 1 to 416; a hit at exactly 1080 is passed over.
        if (i > 1080 && at(head, length, i, "M.K."))
            return i - 1080;
    }
    return -1;
}

bool DecompressorUMX::decompress(const KwString& outFileName, Hints hint)
{
    if (hint >= HintInstruments)
        return false;
    XMFile f(fileName.getStrBuffer(), false);
    if (!f.isOpen())
        return false;
    std::unique_ptr<zp_ubyte[]> buffer(new (std::nothrow) zp_ubyte[BufferSize]);
    if (!buffer)
        return false;
    const int got = f.read(buffer.get(), 1, ScanBytes);
    const int start = findModule(buffer.get(), got);
    if (start < 0)
        return false;
    // The signature begins a module only when a reader takes what follows it.
    zp_ubyte head[XModule::IdentifyBufferSize] = {};
    if (f.seek((unsigned int)start) != 0)
        return false;
    f.read(head, 1, (int)sizeof head);
    // The reader is given the size counted from the module's start, not the package's. Reading the
    // head moved the stream, so it is set back before the copy.
    if (!XModule::identifyModule(head, f.size() - (zp_uint32)start) || f.seek((unsigned int)start) != 0)
        return false;
    UnpackOutput out(outFileName);
    for (;;) {
        const int n = f.read(buffer.get(), 1, BufferSize);
        if (n > 0 && !out.write(buffer.get(), (zp_uint32)n))
            return false;
        // A short read ends the copy; when the rest is an exact multiple of the buffer, one more
        // read of 0 bytes does.
        if (n < BufferSize)
            break;
    }
    return out.close();
}
