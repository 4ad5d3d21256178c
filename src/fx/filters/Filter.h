// Post-processing filters for RGB565 images (red bits 11-15, green 5-10, blue
// 0-4) in caller-owned buffers. None keeps state; each touches only the
// top-left width x height pixels of its images.
#pragma once

class Filter
{
public:
    // Streaks the image away from (centreX, centreY): every pixel blends with
    // a bilinear sample scale / 65536 of its distance nearer the centre, the
    // four quadrants worked outwards. Mode 0 smears (17/32 sample, 15/32 old
    // pixel), mode 1 adds the sample less a bias of 4/8/4 steps; any other mode
    // does nothing. Row 0 and column 0 never change. Samples are clamped to
    // the image, so any centre and scale are safe.
    static void applyRadial(unsigned short* image, int width, int height, int pitch, int centreX, int centreY,
                            int scale, int mode);
    // One quadrant of applyRadial, from (x0, y0) towards the exclusive corner
    // (x1, y1). width and height bound the writes and the samples.
    static void applyRadialToSector(unsigned short* image, int width, int height, int pitch, int x0, int y0,
                                    int x1, int y1, int scale, int mode);

    // A separable box blur of a packed image (rows width pixels apart) by
    // running sums; the divisor stays 2 * radius + 1 at the edges, which
    // darken. scratch holds width * height pixels (the row pass transposed).
    // A negative radius changes nothing.
    static void applyBoxed(unsigned short* image, unsigned short* scratch, int width, int height, int unused,
                           int radius);
    // One-direction box blurs from source into destination, whose rows are
    // pitch pixels apart (width apart when pitch is smaller); a negative
    // radius copies the image.
    static void applyHorizontal(unsigned short* source, unsigned short* destination, int width, int height,
                                int pitch, int radius);
    static void applyVertical(unsigned short* source, unsigned short* destination, int width, int height,
                              int pitch, int radius);

    // Adds a cross-shaped glint (arms of 64 pixels, fading) of a quarter of
    // its colour around every pixel whose channels all lie strictly between
    // the 8-bit bounds. The test reads a copy in work (width pixels per row,
    // workPitch apart), so glints never trigger glints.
    static void stylize(unsigned short* image, unsigned short* work, int width, int height, int imagePitch,
                        int workPitch, int lowRed, int lowGreen, int lowBlue, int highRed, int highGreen,
                        int highBlue);

    // Adds to the image a copy shrunk by 1 << shift, box-blurred by radius
    // and scaled by intensity / 65536 (at least 512), interpolated back up.
    // small and scratch hold (width >> shift) * (height >> shift) pixels each.
    static void glow(unsigned short* image, int width, int height, int pitch, unsigned short* small,
                     unsigned short* scratch, unsigned shift, unsigned intensity, unsigned radius);
};
