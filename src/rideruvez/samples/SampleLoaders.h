// The packed-sample decoders behind XModule::loadSample.
#pragma once

#include "module/XModule.h"

// Impulse Tracker 2.14 / 2.15 compressed blocks.
class ITSampleLoader : public XModule::SampleLoader
{
public:
    ITSampleLoader(XMFileBase& file, bool it215);
    ~ITSampleLoader() override;

    int load_sample_8bits(void* buffer, int size, int length) override;
    int load_sample_16bits(void* buffer, int size, int length) override;

    int read_IT_compressed_block();
    void free_IT_compressed_block();
    zp_uint32 read_n_bits_from_IT_compressed_block(zp_ubyte n);

private:
    template <bool is16>
    int decode(void* buffer, zp_uint32 length);

    zp_ubyte* block;
    zp_uint32 blockBits;       // bits of data in the block
    zp_uint32 bitPos;
    bool is215;
};

// MDL bit packing.
class MDLSampleLoader : public XModule::SampleLoader
{
public:
    explicit MDLSampleLoader(XMFileBase& file);
    ~MDLSampleLoader() override;

    int load_sample_8bits(void* buffer, int size, int length) override;
    int load_sample_16bits(void* buffer, int size, int length) override;

private:
    int decode(void* buffer, zp_uint32 size, zp_uint32 length, bool is16);

    zp_ubyte* packed;
};

// 4-bit ADPCM: a 16-entry delta table, then two samples per byte.
class ADPCMSampleLoader : public XModule::SampleLoader
{
public:
    explicit ADPCMSampleLoader(XMFileBase& file);
    ~ADPCMSampleLoader() override;

    int load_sample_8bits(void* buffer, int size, int length) override;
    int load_sample_16bits(void* buffer, int size, int length) override;

private:
    zp_ubyte* packed;
};
