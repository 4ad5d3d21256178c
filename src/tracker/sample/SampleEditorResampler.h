// Changes a sample's rate by playing it once through one of the mixer's
// resamplers, and the C-4 rate of a relative note and finetune as a float
// (the fixed-point rate of the module drops the fraction).
#pragma once

#include "core/KwTypes.h"

class XModule;
struct TXMSample;

// The C-4 playback rate in Hz; the finetune is taken as a signed byte.
// Relative notes as low as files hold (-128) stay on the table.
float getc4spd(kw_int32 relativeNote, kw_int32 finetune);

class SampleEditorResampler
{
public:
    // The longest result a resampling may produce.
    static constexpr kw_uint32 MaxFrames = 0x7FFFFFFFu;

    SampleEditorResampler(XModule& module, TXMSample& sample, kw_uint32 resamplerIndex);
    virtual ~SampleEditorResampler();

    SampleEditorResampler(const SampleEditorResampler&) = delete;
    SampleEditorResampler& operator=(const SampleEditorResampler&) = delete;

    // The length a resampling from oldRate to newRate gives, or -1 when the
    // rates are not positive and finite, their ratio lies outside
    // 1/32768..32768 or the result would exceed MaxFrames.
    static int64_t resultLength(kw_uint32 length, float oldRate, float newRate);

    // Replaces the sample's data by the data at the new rate; false (the
    // sample unchanged) when the rates are refused, no resampler can be had
    // or memory runs out. Loop points and tuning are left to the caller.
    bool resample(float oldRate, float newRate);

private:
    XModule& module;
    TXMSample& sample;
    kw_uint32 resamplerIndex;
};
