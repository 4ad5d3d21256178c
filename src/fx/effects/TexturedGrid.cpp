#include "effects/TexturedGrid.h"

#include "filters/Filter.h"
#include "maths/Matrix.h"
#include "maths/Vector.h"
#include "system/System.h"
#include "textures/Texture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// One component across a cell: its value at the start of the pixel row, its
// span to the right-hand edge, and how both move from row to row. Sums wrap,
// as the texture coordinates are meant to.
struct CellEdge
{
    uint32_t start;
    uint32_t span;
    uint32_t leftStep;
    uint32_t spanStep;

    CellEdge(int p, int s, int r, int q, int shift)
    {
        const int32_t left = wrapSub(r, p) >> shift;
        const int32_t right = wrapSub(q, s) >> shift;
        start = static_cast<uint32_t>(p);
        span = static_cast<uint32_t>(wrapSub(s, p));
        leftStep = static_cast<uint32_t>(left);
        spanStep = static_cast<uint32_t>(wrapSub(right, left));
    }
    uint32_t pixelStep(int shift) const { return static_cast<uint32_t>(wrap32(span) >> shift); }
    void nextRow()
    {
        start += leftStep;
        span += spanStep;
    }
};

// Scales the three channels of t by k/32 with one multiplication: green sits
// in the low bits, blue and red above it with room for the product.
inline unsigned short shade(unsigned short t, uint32_t brightness)
{
    const uint32_t k = static_cast<uint32_t>(wrap32(brightness) >> 19);
    const uint32_t spread = ((t & 0x07E0u) >> 5) | ((t & 0xF81Fu) << 11);
    const uint32_t p = spread * k;
    return static_cast<unsigned short>(((p >> 16) & 0xF81Fu) | (p & 0x07E0u));
}

} // namespace

TexturedGrid::TexturedGrid(int w, int h, int shift)
    : gridShift(shift < 0 ? 0 : (shift > 30 ? 30 : shift)),
      cellSize(1 << gridShift),
      vertices(nullptr),
      gridWidth(((w > 0 ? w : 0) >> gridShift) + 1),
      gridHeight(((h > 0 ? h : 0) >> gridShift) + 1),
      texture(new unsigned short[kTextureSize * kTextureSize])
{
    width = w;
    height = h;
    // Zeroed, so that a frame drawn before the first update is black.
    vertices = new GridVertex[static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight)]();

    unsigned char* image = new unsigned char[kTextureSize * kTextureSize * 3];
    Texture::createSplineTexture(image, 10000, 16);
    Texture::convert24to16(texture, image, kTextureSize * kTextureSize, 1);
    delete[] image;

    for (int i = 0; i < 1024; ++i)
    {
        const float x = static_cast<float>(i) * (1.0f / 512.0f);
        sinTable[i] = static_cast<int>(std::sin(static_cast<double>(x) * kPi) * 65536.0);
    }
}

TexturedGrid::~TexturedGrid()
{
    delete[] vertices;
    delete[] texture;
}

void TexturedGrid::update(float step)
{
    (void)step;
    const float a = static_cast<float>(KwGetTickCount()) * 0.001f * 0.5f;
    const uint32_t d = static_cast<uint32_t>(scaledToFixed(static_cast<double>(a) * 1024.0));
    MatrixFP m;
    m.setRotZ(a);

    // One grid step is 8 texels before the rotation; the wave is 32 texels high.
    const uint32_t centreU = static_cast<uint32_t>(gridWidth) * 0x8000u;
    const uint32_t centreV = static_cast<uint32_t>(gridHeight) * 0x8000u;
    GridVertex* vertex = vertices;
    for (int j = 0; j < gridHeight; ++j)
    {
        const int32_t y = j - (gridHeight >> 1);
        for (int i = 0; i < gridWidth; ++i, ++vertex)
        {
            const int32_t x = i - (gridWidth >> 1);
            const VectorFP r = m * VectorFP{wrapShl(x, 16), wrapShl(y, 16), 0};
            const uint32_t waveU = static_cast<uint32_t>(sinTable[(d + static_cast<uint32_t>(r.y >> 11)) & 1023]);
            const uint32_t waveV = static_cast<uint32_t>(sinTable[(d + static_cast<uint32_t>(r.x >> 11)) & 1023]);
            vertex->u = wrap32((static_cast<uint32_t>(r.x >> 1) - centreU) * 16u + waveU * 32u);
            vertex->v = wrap32((static_cast<uint32_t>(r.y >> 1) - centreV) * 16u + waveV * 32u);
            vertex->brightness = kFullBrightness;
        }
    }
}

void TexturedGrid::renderCells(unsigned short* buffer, unsigned int pitch) const
{
    if (texture == nullptr || width < 1 || height < 1)
        return;
    const int n = cellSize;
    const int s = gridShift;
    for (int row = 0; row + 1 < gridHeight; ++row)
    {
        for (int col = 0; col + 1 < gridWidth; ++col)
        {
            const GridVertex& p = vertices[static_cast<size_t>(row) * gridWidth + col];
            const GridVertex& q = (&p)[gridWidth + 1];
            const GridVertex& r = (&p)[gridWidth];
            const GridVertex& t = (&p)[1];
            CellEdge eu(p.u, t.u, r.u, q.u, s);
            CellEdge ev(p.v, t.v, r.v, q.v, s);
            CellEdge eb(p.brightness, t.brightness, r.brightness, q.brightness, s);

            unsigned short* out = buffer + static_cast<size_t>(row) * n * pitch + static_cast<size_t>(col) * n;
            for (int y = 0; y < n; ++y, out += pitch)
            {
                uint32_t u = eu.start;
                uint32_t v = ev.start;
                uint32_t b = eb.start;
                const uint32_t du = eu.pixelStep(s);
                const uint32_t dv = ev.pixelStep(s);
                const uint32_t db = eb.pixelStep(s);
                for (int x = 0; x < n; ++x)
                {
                    out[x] = shade(texture[((u >> 16) & 0xFFu) | ((v >> 8) & 0xFF00u)], b);
                    u += du;
                    v += dv;
                    b += db;
                }
                eu.nextRow();
                ev.nextRow();
                eb.nextRow();
            }
        }
    }
}

void TexturedGrid::render(unsigned short* buffer, unsigned int pitch)
{
    if (texture == nullptr || width < 1 || height < 1)
        return;
    renderCells(buffer, pitch);

    // The blur's centre runs round the screen centre on an ellipse of a third
    // of the size, once every 2 pi seconds, starting below the centre.
    const double s = static_cast<double>(static_cast<float>(KwGetTickCount()) * 0.001f);
    const int cx = scaledToFixed(std::sin(-s) * (width * (1.0 / 3)) + width * 0.5);
    const int cy = scaledToFixed(std::cos(-s) * (height * (1.0 / 3)) + height * 0.5);
    Filter::applyRadial(buffer, width, height, static_cast<int>(pitch), cx, cy, 2048, 1);
}
