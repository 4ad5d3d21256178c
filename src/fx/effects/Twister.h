// A horizontal bar of square cross-section across the whole width, twisting
// about its axis: each column shows the cross-section at its own angle, the
// angle's change along the bar swings with time, the visible faces carry a
// plasma texture scrolling along the bar and are shaded by their depth.
//
// The animation phase and the texture scroll are shared by every twister:
// each one's update advances them and each one's render reads them.
#pragma once

#include "effects/FXInterface.h"

class Twister : public FXInterface
{
public:
    // A centre of -1 puts the bar's axis on row height >> 1. Builds the plasma
    // texture with rand().
    Twister(int width, int height, int centre);
    ~Twister() override;

    // Clears width & ~1 pixels of each row, then draws the bar in every column.
    void render(unsigned short* buffer, unsigned int pitch) override;
    // Advances the shared phase by step / 100 and the scroll by step texture rows.
    void update(float step) override;

    int getCentre() const { return centre; }
    const unsigned short* getTexture() const { return texture; }
    // Each row's depth as the last column drawn left it.
    const int* getDepthBuffer() const { return depthBuffer; }
    const int* getSinTable() const { return sinTable; }
    const int* getCosTable() const { return cosTable; }

    // The shared animation state, and its start (both 0) for a fresh run.
    static float getPhi();
    static int getHeightFieldOffset();
    static void resetAnimation();

    static constexpr int kTextureSize = 256;
    // The depth buffer's "nothing drawn yet".
    static constexpr int kFarthest = -0x7FFFFFFF; // 0x80000001

private:
    int centre;
    unsigned short* texture; // 256 x 256 texels, row by row
    int* depthBuffer;        // height entries
    int sinTable[1024];      // one period in 16.16
    int cosTable[1024];

    Twister(const Twister&) = delete;
    Twister& operator=(const Twister&) = delete;
};
