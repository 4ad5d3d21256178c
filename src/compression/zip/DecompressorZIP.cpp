/*
 * Leaves the archive work to ZipExtractor::parseZip: identify runs it without extracting, so a ZIP
 * that holds no module is not claimed, and decompress runs it afresh with an output name. No
 * result is kept between the two.
 */
#include "zip/DecompressorZIP.h"

#include "module/XMFile.h"
#include "zip/ZipExtractor.h"

bool DecompressorZIP::identify(XMFile& f)
{
    const char* name = f.getFileName();
    if (!name)
        return false;
    const KwString path(name);
    const KwString extension = path.getExtension();
    // The name test comes before the costly one, since parsing inflates member heads until a
    // module turns up.
    if (extension.compareToNoCase(".ZIP") != 0 && extension.compareToNoCase(".MDZ") != 0)
        return false;
    ZipExtractor extractor(path);
    int code = 0;
    return extractor.parseZip(code, false, KwString()) && code == ZipExtractor::Success;
}

bool DecompressorZIP::doesServeHint(Hints hint) const
{
    return hint == HintAll || hint == HintModules;
}

const KwSimpleVector<Descriptor>& DecompressorZIP::getDescriptors(Hints hint) const
{
    setSingleDescriptor("zip", "ZIP Archive");
    if (hint < HintInstruments)
        descriptors.add(new Descriptor("mdz", "Zipped Module"));
    return descriptors;
}

bool DecompressorZIP::decompress(const KwString& outFileName, Hints)
{
    ZipExtractor extractor(fileName);
    int code = 0;
    return extractor.parseZip(code, true, outFileName) && code == ZipExtractor::Success;
}
