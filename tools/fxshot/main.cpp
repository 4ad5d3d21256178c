// Draws every visual effect, texture and filter at a fixed clock and seed and
// writes them as PNG pictures for the documentation:
//     fxshot docs
// writes docs/fx-<name>.png. The effects are those of FxCatalog.h.

#include "FxCatalog.h"
#include "PngZlib.h"

#include "filters/Filter.h"
#include "textures/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fxcatalog::Picture;
using fxcatalog::from565;

// Writes three groups of pictures: the catalog's effects after a set number of frames, the
// generated textures, and the filters applied to one common test image. The random generator is
// seeded again before each effect, each texture and the test image, and each effect gets a new
// clock, so a picture does not depend on what was drawn before it. RGB565 results are turned into
// packed RGB by from565 before save writes them. A failed write does not stop the others, but it
// makes the exit status 1.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr unsigned kSeed = 1234;

// Nearest-neighbour enlargement, for small textures.
Picture enlarge(const Picture& in, int factor)
{
    // Each output pixel reads the source at its own position divided by the factor, so with factor
    // 3 the columns 0 to 2 all show source column 0.
    Picture out(in.width * factor, in.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::copy_n(&in.rgb[(size_t(y / factor) * in.width + x / factor) * 3], 3,
                        &out.rgb[(size_t(y) * out.width + x) * 3]);
    return out;
}

// The textures, each in its picture.
struct TextureShot
{
    const char* name;
    std::function<Picture()> make;
};

// The callback gets size * size * 3 zeroed bytes and must stay within them.
Picture texture(int size, const std::function<void(unsigned char*)>& draw)
{
    Picture p(size, size);
    draw(p.rgb.data());
    return p;
}

const TextureShot kTextures[] = {
    {"texture-flare",
     [] {
         // The 64-pixel flare comes out as a picture of 192 by 192.
         return enlarge(texture(64, [](unsigned char* out) { Texture::createFlareTexture(out, 224, 191, 64, 4.0f, 64); }),
                        3);
     }},
    {"texture-plasma",
     [] { return texture(256, [](unsigned char* out) { Texture::createPlasmaTexture(out, 256, 5, 192, 140, 63); }); }},
    {"texture-spline",
     [] { return texture(256, [](unsigned char* out) { Texture::createSplineTexture(out, 10000, 16); }); }},
};

// The filters' test image: a dim plasma tiled over the picture with three
// flares added on it, in RGB565, rows kPitch apart.
constexpr int kPitch = kWidth + 8;

std::vector<unsigned short> filterSource()
{
    std::vector<unsigned char> plasma(256 * 256 * 3), flare(64 * 64 * 3);
    Texture::createPlasmaTexture(plasma.data(), 256, 5, 96, 110, 200);
    Texture::createFlareTexture(flare.data(), 224, 191, 64, 4.0f, 64);
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    // Masking with 255 repeats the 256-pixel plasma, so x 300 reads column 44. Halving it leaves
    // room for the flares to be added.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kWidth + x) * 3 + c] = plasma[((y & 255) * 256 + (x & 255)) * 3 + c] / 2;
    // Top left corners of the flares. Each 64-pixel square has to stay inside the picture, as the
    // loop below does no clipping: the furthest ones end at x 264 and y 234.
    const int spots[][2] = {{60, 50}, {200, 110}, {120, 170}};
    for (const auto& s : spots)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c) {
                    unsigned char& d = rgb[(size_t(s[1] + y) * kWidth + s[0] + x) * 3 + c];
                    // The sum stops at 255, so 120 + 200 gives 255 instead of wrapping round to
                    // 64.
                    d = uint8_t(std::min(255, d + flare[(y * 64 + x) * 3 + c]));
                }
    std::vector<unsigned short> image(size_t(kPitch) * kHeight, 0);
    // Converted a row at a time, because the source rows are packed while the target rows are
    // kPitch apart.
    for (int y = 0; y < kHeight; ++y)
        Texture::convert24to16(&image[size_t(y) * kPitch], &rgb[size_t(y) * kWidth * 3], kWidth, 0);
    return image;
}

// The function changes the image in place, and that image always has rows kPitch apart.
struct FilterShot
{
    const char* name;
    std::function<void(std::vector<unsigned short>&)> apply;
};

// The first entry does nothing, so that the untouched test image is saved for comparison.
const FilterShot kFilters[] = {
    {"filter-source", [](std::vector<unsigned short>&) {}},
    {"filter-radial-smear",
     [](std::vector<unsigned short>& i) { Filter::applyRadial(i.data(), kWidth, kHeight, kPitch, 160, 120, 2048, 0); }},
    {"filter-radial-rays",
     [](std::vector<unsigned short>& i) { Filter::applyRadial(i.data(), kWidth, kHeight, kPitch, 160, 120, 2048, 1); }},
    {"filter-boxed",
     [](std::vector<unsigned short>& i) {
         // The box blur works on a packed image.
         std::vector<unsigned short> packed(size_t(kWidth) * kHeight), scratch(packed.size());
         for (int y = 0; y < kHeight; ++y)
             std::copy_n(&i[size_t(y) * kPitch], kWidth, &packed[size_t(y) * kWidth]);
         Filter::applyBoxed(packed.data(), scratch.data(), kWidth, kHeight, kWidth, 4);
         // Copies only the visible columns back, so the 8 padding pixels of each row keep their
         // values.
         for (int y = 0; y < kHeight; ++y)
             std::copy_n(&packed[size_t(y) * kWidth], kWidth, &i[size_t(y) * kPitch]);
     }},
    {"filter-horizontal",
     [](std::vector<unsigned short>& i) {
         // The filter reads one buffer and writes another, so the input is copied first and the
         // result lands in the caller's image.
         std::vector<unsigned short> source = i;
         Filter::applyHorizontal(source.data(), i.data(), kWidth, kHeight, kPitch, 8);
     }},
    {"filter-vertical",
     [](std::vector<unsigned short>& i) {
         std::vector<unsigned short> source = i;
         Filter::applyVertical(source.data(), i.data(), kWidth, kHeight, kPitch, 8);
     }},
    {"filter-stylize",
     [](std::vector<unsigned short>& i) {
         // The work buffer has no padding, which is why its own pitch, kWidth, is passed beside
         // kPitch.
         std::vector<unsigned short> work(size_t(kWidth) * kHeight);
         Filter::stylize(i.data(), work.data(), kWidth, kHeight, kPitch, kWidth, 100, 70, 60, 255, 192, 100);
     }},
    {"filter-glow",
     [](std::vector<unsigned short>& i) {
         // Both work images are a quarter of the picture in each direction, 80 by 60 pixels.
         std::vector<unsigned short> small(size_t(kWidth / 4) * (kHeight / 4)), scratch(small.size());
         Filter::glow(i.data(), kWidth, kHeight, kPitch, small.data(), scratch.data(), 2, 65536, 4);
     }},
};

// With the directory docs, the name fire becomes docs/fx-fire.png. Written paths go to standard
// output and failures to standard error.
bool save(const std::string& dir, const char* name, const Picture& p)
{
    const std::string file = dir + "/fx-" + name + ".png";
    if (!zt_png::writePng(file, p.width, p.height, p.rgb, zt_png::deflateZlib)) {
        std::fprintf(stderr, "fxshot: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxshot <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (const fxcatalog::Effect& effect : fxcatalog::effects()) {
        // Seeded before the effect is made, so that random numbers drawn in its constructor are
        // fixed as well.
        std::srand(kSeed);
        // Declared before the runner and therefore destroyed after it, so the fixed clock covers
        // the effect's whole life.
        fxcatalog::Clock clock;
        std::unique_ptr<fxcatalog::Runner> runner(effect.make(kWidth, kHeight));
        for (int i = 0; i < effect.shotFrames; ++i) {
            // The clock moves before each frame, so the first frame sees 1040 and the fire's 400th
            // sees 17000.
            clock.advance(fxcatalog::kFrameMs);
            runner->frame();
        }
        // The &= still calls save after an earlier failure, where && would skip it.
        ok &= save(dir, effect.name, runner->picture());
    }
    for (const TextureShot& shot : kTextures) {
        std::srand(kSeed);
        ok &= save(dir, shot.name, shot.make());
    }
    std::srand(kSeed);
    const std::vector<unsigned short> source = filterSource();
    for (const FilterShot& shot : kFilters) {
        // Each filter starts from a new copy, so the effects of earlier ones do not add up.
        std::vector<unsigned short> image = source;
        shot.apply(image);
        ok &= save(dir, shot.name, from565(image.data(), kWidth, kHeight, kPitch));
    }
    return ok ? 0 : 1;
}
