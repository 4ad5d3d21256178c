/*
 * Writes a header for zero frames when the file is created, appends one mixed buffer per advance,
 * and has closeDevice rewrite the header with the real length. Call closeDevice before closeFile,
 * since it still seeks and writes; the destructor does not update the header.
 */
#include "audio/WAVWriter.h"

#include "module/XMFile.h"

#include <cstring>

namespace {

void fillHeader(WAVWriter::TWAVHeader& h, int64_t frames, zp_uint32 sampleRate)
{
    // The 32-bit size fields cannot describe more than about 2^30 frames;
    // past that they keep their largest value rather than wrap.
    const int64_t maxData = 0xFFFFFFFFLL - 36 - ((0xFFFFFFFFLL - 36) & 3);
    int64_t data = frames * 4;
    if (data > maxData)
        data = maxData;
    std::memcpy(h.RIFF, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36. One
    // second at 48000 Hz has 192000 data bytes and a RIFF size of 192036.
    h.RIFFSize = (zp_uint32)(data + 36);
    std::memcpy(h.WAVE, "WAVE", 4);
    std::memcpy(h.FMT, "fmt ", 4);
    h.fmtSize = 16;
    h.formatTag = 1;
    h.channels = 2;
    h.sampleRate = sampleRate;
    h.bytesPerSecond = sampleRate * 4;
    h.blockAlign = 4;
    h.bitsPerSample = 16;
    std::memcpy(h.DATA, "data", 4);
    h.dataSize = (zp_uint32)data;
}

// Going field by field keeps struct padding out of the file; the total is 44 bytes each time, so a
// rewrite covers the old header exactly.
void writeWAVHeader(XMFile* file, const WAVWriter::TWAVHeader& h)
{
    file->write(h.RIFF, 1, 4);
    file->writeDword(h.RIFFSize);
    file->write(h.WAVE, 1, 4);
    file->write(h.FMT, 1, 4);
    file->writeDword(h.fmtSize);
    file->writeWord(h.formatTag);
    file->writeWord(h.channels);
    file->writeDword(h.sampleRate);
    file->writeDword(h.bytesPerSecond);
    file->writeWord(h.blockAlign);
    file->writeWord(h.bitsPerSample);
    file->write(h.DATA, 1, 4);
    file->writeDword(h.dataSize);
}

} // namespace

WAVWriter::WAVWriter(const char* fileName) : file(0), sampleRate(44100)
{
    file = new XMFile(fileName, true);
    if (!file->isOpenForWriting()) {
        delete file;
        // Null marks the failed open for isOpen, hasError and the other methods.
        file = 0;
        return;
    }
    TWAVHeader header;
    fillHeader(header, 0, sampleRate);
    writeWAVHeader(file, header);
}

WAVWriter::~WAVWriter()
{
    delete file;
}

bool WAVWriter::hasError() const
{
    return !file || file->hasError();
}

bool WAVWriter::closeFile()
{
    if (!file)
        return false;
    file->close();
    return !file->hasError();
}

zp_sint32 WAVWriter::initDevice(zp_sint32 size, zp_uint32 frequency, MasterMixer* m)
{
    const zp_sint32 result = AudioDriver_NULL::initDevice(size, frequency, m);
    if (result < 0)
        return result;
    // Replaces the 44100 used for the first header; closeDevice writes this rate.
    sampleRate = frequency;
    return 0;
}

void WAVWriter::advance()
{
    AudioDriver_NULL::advance();
    // Before initDevice there is no buffer, so nothing is written.
    if (file && buffer && bufferSize > 0)
        file->writeWords(reinterpret_cast<const zp_uword*>(buffer), bufferSize);
}

zp_sint32 WAVWriter::closeDevice()
{
    if (!file)
        return -1;
    TWAVHeader header;
    fillHeader(header, numPlayedSamples, sampleRate);
    file->seek(0);
    writeWAVHeader(file, header);
    return 0;
}
