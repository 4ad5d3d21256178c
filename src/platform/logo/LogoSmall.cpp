/*
 * Computes the logo from distances rather than from a stored picture. getPixels triggers draw
 * once, and draw asks pixelAt for the colour at the centre of each pixel. pixelAt starts from a
 * transparent pixel and lays the layers on it from back to front with over: wave glow, wave line,
 * base bar, title shadow, outline, letters. TitleField supplies the distance to the title's ink,
 * and smoothstep turns distances into soft edges. Colours stay unpremultiplied until draw stores
 * them.
 */
#include "logo/LogoSmall.h"

#include "fonts/KwFont.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char title[] = "ZarvoTracker";

struct Face
{
    const unsigned char* glyphs = nullptr;
    kw_int32 size = 0;

    // Glyphs are one continuous run of bits, lowest bit first, with no padding between rows or
    // characters. For code 84, x 3, y 2 at size 12 the bit is (84 * 12 + 2) * 12 + 3 = 12123,
    // which is bit 3 of byte 1515. Outside the cell, or without a face, there is no ink.
    bool ink(unsigned char code, kw_int32 x, kw_int32 y) const
    {
        if (glyphs == nullptr || x < 0 || y < 0 || x >= size || y >= size)
            return false;
        const kw_uint32 bit = (static_cast<kw_uint32>(code) * size + y) * size + x;
        return (glyphs[bit >> 3] >> (bit & 7)) & 1;
    }
};

// If the table has no such face the result keeps size 0. distance then skips every row and the
// logo comes out with the wave and bar but no title.
Face boldFace()
{
    Face f;
    for (const KwFont::FontEntry& e : KwFont::fontEntries) {
        if (e.width == 12 && e.height == 12 && std::strcmp(e.name, "Plain Large Bold") == 0) {
            f.glyphs = e.glyphData;
            f.size = 12;
        }
    }
    return f;
}

double clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Rises from 0 at a to 1 at b and is flat beyond; a must be less than b, as their difference is
// the divisor. One minus the result gives a falling edge.
double smoothstep(double a, double b, double v)
{
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

const double titleLeft = 10, titleTop = 9;
const double scaleX = 2.04, scaleY = 4.0;

// The title's bitmap, each ink pixel a cell of scaleX x scaleY window
// pixels; the distance to the nearest ink cell, taken in window pixels,
// gives rounded bold letters at any threshold.
class TitleField
{
public:
    TitleField() : face(boldFace()) {}

    double distance(double x, double y) const
    {
        // Window pixels to bitmap cells, fractions kept.
        const double u = (x - titleLeft) / scaleX, v = (y - titleTop) / scaleY;
        const kw_int32 count = static_cast<kw_int32>(sizeof title - 1);
        double best = 1e9;
        // Two rows and three columns each way cover at least 8 and 6.12 window pixels. The widest
        // threshold in pixelAt is 4.1 (the shadow's), so ink further off could not change a pixel.
        // With no ink in reach the result stays 1e9, which every threshold treats as outside.
        for (kw_int32 gy = static_cast<kw_int32>(std::floor(v)) - 2; gy <= static_cast<kw_int32>(std::floor(v)) + 2;
             ++gy) {
            if (gy < 0 || gy >= face.size)
                continue;
            for (kw_int32 gx = static_cast<kw_int32>(std::floor(u)) - 3;
                 gx <= static_cast<kw_int32>(std::floor(u)) + 3; ++gx) {
                if (gx < 0 || gx >= count * face.size)
                    continue;
                const kw_int32 g = gx / face.size;
                if (!face.ink(static_cast<unsigned char>(title[g]), gx - g * face.size, gy))
                    continue;
                const double left = titleLeft + gx * scaleX, top = titleTop + gy * scaleY;
                // Zero while x lies between the cell's sides, so a point inside an ink cell has
                // distance 0.
                const double dx = std::max(0.0, std::max(left - x, x - (left + scaleX)));
                const double dy = std::max(0.0, std::max(top - y, y - (top + scaleY)));
                best = std::min(best, std::sqrt(dx * dx + dy * dy));
            }
        }
        return best;
    }

    kw_int32 glyphSize() const { return face.size; }

private:
    Face face;
};

// Channels run from 0 to 255 and are not multiplied by alpha, which runs from 0 to 1.
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0;
};

// Paints `top` over `below`.
Rgba over(const Rgba& top, const Rgba& below)
{
    Rgba out;
    out.a = top.a + below.a * (1 - top.a);
    // Nothing visible in either layer: returning here avoids dividing by zero. Otherwise the
    // division takes alpha out of the mix again: half-opaque over half-opaque gives alpha 0.75 and
    // a colour two thirds top, one third below.
    if (out.a <= 0)
        return out;
    out.r = (top.r * top.a + below.r * below.a * (1 - top.a)) / out.a;
    out.g = (top.g * top.a + below.g * below.a * (1 - top.a)) / out.a;
    out.b = (top.b * top.a + below.b * below.a * (1 - top.a)) / out.a;
    return out;
}

Rgba colour(double r, double g, double b, double a)
{
    Rgba c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = clamp01(a);
    return c;
}

const double waveCentre = 88, waveLeft = 14, waveRight = 304;

// The swing is at most 13 pixels either side of the centre, so the 22-pixel band tested in pixelAt
// also holds the 4-pixel glow.
double wave(double x)
{
    const double t = (x - waveLeft) / (waveRight - waveLeft);
    // A decaying pluck with a beat, fading in and out at the ends.
    const double envelope = std::sin(t * 3.14159265) * (0.35 + 0.65 * std::exp(-2.2 * t));
    return waveCentre - envelope * 13 * std::sin(x * 0.21) * (0.75 + 0.25 * std::cos(x * 0.047));
}

Rgba pixelAt(const TitleField& field, kw_int32 px, kw_int32 py)
{
    const double x = px + 0.5, y = py + 0.5;
    Rgba c;

    // The waveform: a glowing line below the title.
    if (x >= waveLeft - 2 && x <= waveRight + 2 && std::abs(y - waveCentre) < 22) {
        // Distance to the curve, sampled near x.
        double d = 1e9;
        for (double sx = x - 3; sx <= x + 3; sx += 0.25) {
            if (sx < waveLeft || sx > waveRight)
                continue;
            const double dx = sx - x, dy = wave(sx) - y;
            d = std::min(d, std::sqrt(dx * dx + dy * dy));
        }
        // Fades the line over 30 pixels at each end, so it has no cut edge.
        const double fade = smoothstep(waveLeft, waveLeft + 30, x) * (1 - smoothstep(waveRight - 30, waveRight, x));
        const double glow = (1 - smoothstep(0.0, 4.0, d)) * 0.35 * fade;
        const double core = (1 - smoothstep(0.6, 1.4, d)) * fade;
        c = over(colour(60, 170, 255, glow), c);
        c = over(colour(170, 235, 255, core), c);
    }
    // The base line under the wave, a thin bar with a blue gradient.
    if (y >= 108 && y <= 110 && x >= 20 && x <= 298) {
        const double t = (x - 20) / 278;
        c = over(colour(40 + 60 * t, 90 + 40 * t, 170 + 60 * t, 0.9 * smoothstep(20, 40, x) * (1 - smoothstep(278, 298, x))), c);
    }

    // The title: shadow, dark outline, then the letters in a warm gradient.
    const double bottom = titleTop + field.glyphSize() * scaleY;
    // Only rows near the title pay for the distance search. The margins leave room for the outline
    // above and for the shadow, which reaches about 7 pixels below.
    if (y > titleTop - 8 && y < bottom + 10) {
        const double radius = 1.6;
        // Looking up the point 3 pixels up and left moves the shadow 3 pixels down and right.
        const double shadow = 1 - smoothstep(radius - 0.5, radius + 2.5, field.distance(x - 3, y - 3));
        c = over(colour(0, 0, 0, shadow * 0.75), c);
        const double d = field.distance(x, y);
        // The outline is filled under the letters too; the letters painted next leave only its rim
        // showing.
        c = over(colour(48, 20, 6, 1 - smoothstep(radius + 1.2, radius + 2.2, d)), c);
        // The edge is one pixel wide and centred on the radius, which smooths it: at distance 1.6
        // the letter covers half.
        const double letter = 1 - smoothstep(radius - 0.5, radius + 0.5, d);
        if (letter > 0) {
            const double t = clamp01((y - (titleTop - radius)) / (bottom - titleTop + 2 * radius));
            // Gold at the top to a deep orange below, with a bright band.
            double r = 255, g = 226 - 150 * t, b = 120 - 100 * t;
            const double shine = std::exp(-std::pow((t - 0.3) / 0.08, 2));
            r = r + (255 - r) * shine * 0.85;
            g = g + (250 - g) * shine * 0.85;
            b = b + (225 - b) * shine * 0.85;
            c = over(colour(r, g, b, letter), c);
        }
    }
    return c;
}

std::vector<unsigned char> draw()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(LogoSmall::pitch) * LogoSmall::height, 0);
    const TitleField field;
    for (kw_int32 y = 0; y < LogoSmall::height; ++y) {
        unsigned char* row = pixels.data() + static_cast<size_t>(y) * LogoSmall::pitch;
        for (kw_int32 x = 0; x < LogoSmall::width; ++x) {
            const Rgba c = pixelAt(field, x, y);
            // Alpha multiplies each channel before rounding, so full red at alpha 0.5 is stored as
            // 128 with alpha 128.
            const double a = clamp01(c.a);
            // Premultiplied: transparent is black.
            row[x * 4 + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r / 255) * a * 255));
            row[x * 4 + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g / 255) * a * 255));
            row[x * 4 + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b / 255) * a * 255));
            row[x * 4 + 3] = static_cast<unsigned char>(std::lround(a * 255));
        }
    }
    return pixels;
}

} // namespace

namespace LogoSmall {

const unsigned char* getPixels()
{
    // A local static is filled on the first call, and C++ lets simultaneous first callers draw it
    // only once. The vector is never changed afterwards, so the pointer stays valid.
    static const std::vector<unsigned char> pixels = draw();
    return pixels.data();
}

} // namespace LogoSmall
