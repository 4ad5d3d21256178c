// The off-line driver that writes a render to a 16-bit stereo WAV file.
#pragma once

#include "audio/AudioDriver_NULL.h"

class XMFile;

class WAVWriter : public AudioDriver_NULL {
public:
    struct TWAVHeader {
        char RIFF[4];
        zp_uint32 RIFFSize;
        char WAVE[4];
        char FMT[4];
        zp_uint32 fmtSize;
        zp_uword formatTag;
        zp_uword channels;
        zp_uint32 sampleRate;
        zp_uint32 bytesPerSecond;
        zp_uword blockAlign;
        zp_uword bitsPerSample;
        char DATA[4];
        zp_uint32 dataSize;
    };

    explicit WAVWriter(const char* fileName);
    ~WAVWriter() override;

    bool isOpen() const { return file != 0; }
    // Sticky: true once a write, the flush or the close failed, so the file
    // on disk is not the whole render.
    bool hasError() const;
    // Writes out what is buffered and closes the file; false on any error.
    bool closeFile();

    zp_sint32 initDevice(zp_sint32 bufferSize, zp_uint32 mixFrequency, MasterMixer* mixer) override;
    void advance() override;
    // Rewrites the header with the final sizes; the file stays open.
    zp_sint32 closeDevice() override;
    const char* getDriverID() override { return "WAVWriter"; }

private:
    XMFile* file;
    zp_uint32 sampleRate;
};
