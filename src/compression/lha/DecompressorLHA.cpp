/*
 * Recognises LHA archives by their first header and unpacks the first member that is a module.
 * Both paths wrap the open file in a streamer for CLhaArchive, which parses and decodes. The
 * accepted member stays in memory until UnpackOutput writes it, so no output file is touched
 * before a module is found.
 */
#include "lha/DecompressorLHA.h"

#include "front/UnpackOutput.h"
#include "lha/unlha.h"
#include "module/XMFile.h"
#include "module/XModule.h"

#include <cstring>
#include <memory>
#include <new>

bool DecompressorLHA::identify(XMFile& f)
{
    f.seek(0);
    // The streamer's read-ahead block is large; keep it off the stack.
    std::unique_ptr<XMFileStreamer> streamer(new (std::nothrow) XMFileStreamer(f));
    if (!streamer)
        return false;
    // Without a notifier the object serves here just to check the header.
    CLhaArchive archive(*streamer, f.size(), nullptr);
    return archive.IsArchive();
}

bool DecompressorLHA::doesServeHint(Hints hint) const
{
    return hint == HintAll || hint == HintModules;
}

const KwSimpleVector<Descriptor>& DecompressorLHA::getDescriptors(Hints) const
{
    return setSingleDescriptor("lha", "LHA Archive");
}

bool DecompressorLHA::decompress(const KwString& outFileName, Hints)
{
    XMFile f(fileName.getStrBuffer(), false);
    if (!f.isOpen())
        return false;
    std::unique_ptr<XMFileStreamer> streamer(new (std::nothrow) XMFileStreamer(f));
    if (!streamer)
        return false;
    ModuleIdentifyNotifier notifier;
    CLhaArchive archive(*streamer, f.size(), &notifier);
    if (!archive.IsArchive() || !archive.ExtractFile() || !archive.GetOutputFile())
        return false;
    zp_ubyte head[XModule::IdentifyBufferSize];
    std::memset(head, 0, sizeof head);
    const zp_uint32 length = archive.GetOutputFileLength();
    std::memcpy(head, archive.GetOutputFile(), length < sizeof head ? length : sizeof head);
    if (!XModule::identifyModule(head, length))
        return false;
    UnpackOutput out(outFileName, length);
    // The result needs no test, because a failed write makes close return false.
    out.write(archive.GetOutputFile(), length);
    return out.close();
}
