/*
 * Each advance lets the base driver run and then copies its block to the destination, with
 * writeIndex carrying the position from one block to the next.
 */
#include "playback/BufferWriter.h"

BufferWriter::BufferWriter(zp_sword* dest, zp_uint32 cap, bool monoOutput)
    : destination(dest), capacity(cap), mono(monoOutput), writeIndex(0)
{
}

BufferWriter::~BufferWriter()
{
}

zp_sint32 BufferWriter::initDevice(zp_sint32 bufferSizeInWords, zp_uint32 sampleRate, MasterMixer* m)
{
    const zp_sint32 result = AudioDriver_NULL::initDevice(bufferSizeInWords, sampleRate, m);
    if (result < 0)
        return result;
    writeIndex = 0;
    return 0;
}

zp_sint32 BufferWriter::start()
{
    // A restart writes from the beginning of the destination again.
    writeIndex = 0;
    return 0;
}

void BufferWriter::advance()
{
    AudioDriver_NULL::advance();
    if (!buffer || bufferSize <= 0)
        return;
    if (mono) {
        const zp_sint32 frames = bufferSize / 2;
        // The sum is formed in 32 bits, so two samples of 32767 give 65534 and halve to 32767
        // without overflow. The index moves on even when nothing is stored.
        for (zp_sint32 i = 0; i < frames; i++, writeIndex++)
            if (destination && writeIndex < capacity)
                destination[writeIndex] = (zp_sword)(((zp_sint32)buffer[2 * i] + (zp_sint32)buffer[2 * i + 1]) >> 1);
        return;
    }
    for (zp_sint32 i = 0; i < bufferSize; i++, writeIndex++)
        if (destination && writeIndex < capacity)
            destination[writeIndex] = buffer[i];
}
