// The stereo level meter of the title line: two bars growing outwards from
// the centre in one-pixel columns with one-pixel gaps, coloured from green
// through yellow to red by their distance from the centre. It only draws; the
// screen refresh writes the peaks and repaints it.
#pragma once

#include "core/KwControl.h"

class PeakLevelControl : public KwControl
{
public:
    enum
    {
        FullScale = 65536,
        NumColors = 256
    };

    PeakLevelControl(kw_int32 id, KwScreen* screen, EventListenerInterface* listener, const KwPoint& location,
                     const KwSize& size, bool border = true);
    ~PeakLevelControl() override;

    void paint(KwGraphicsAbstract* graphics) override;

    // The colour is kept by reference and must outlive the control.
    void setBorderColor(const KwColor& color) { borderColorPtr = &color; }
    void setBorderColor(const KwColor&&) = delete;
    const KwColor& getBorderColor() const { return *borderColorPtr; }

    void setPeak(kw_int32 left, kw_int32 right)
    {
        peakLeft = left;
        peakRight = right;
    }
    kw_int32 getPeakLeft() const { return peakLeft; }
    kw_int32 getPeakRight() const { return peakRight; }

    void buildColorLUT();
    const KwColor& getColorEntry(kw_int32 index) const { return colorLUT[index]; }
    kw_int32 getInnerWidth() const { return visibleWidth; }
    kw_int32 getInnerHeight() const { return visibleHeight; }

    // 0 .. 65536; the screen refresh writes them directly.
    kw_int32 peakLeft;
    kw_int32 peakRight;

private:
    KwColor backgroundColor;
    bool border;
    KwColor borderColor;
    const KwColor* borderColorPtr;
    kw_int32 visibleWidth;
    kw_int32 visibleHeight;
    KwColor colorLUT[NumColors];
};
