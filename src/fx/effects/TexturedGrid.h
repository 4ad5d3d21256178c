// A 256 x 256 RGB565 texture mapped onto a coarse grid of vertices: the cells
// are filled by interpolating texture coordinates and brightness between their
// four corners, then a radial blur streaks the picture. The plain grid shows a
// rotating wave; derived grids place the vertices themselves in update().
#pragma once

#include "effects/FXInterface.h"

struct GridVertex
{
    int u;          // texture column, 16.16; bits 16-23 pick the texel
    int v;          // texture row, 16.16; bits 16-23 pick the texel
    int brightness; // 0x1000000 is full; bits 19 and up give the shade 0..32
};

class TexturedGrid : public FXInterface
{
public:
    // Cells of 1 << gridShift pixels (a gridShift outside 0..30 is taken as
    // the nearer bound). Builds the spline texture with rand().
    TexturedGrid(int width, int height, int gridShift);
    ~TexturedGrid() override;

    // The cells, then the blur over the whole width x height. Nothing at all
    // without a texture.
    void render(unsigned short* buffer, unsigned int pitch) override;
    // Places the vertices for the clock's time; the step is not used.
    void update(float step) override;

    // The cells alone, without the blur: (gridWidth - 1) x (gridHeight - 1)
    // cells from the top-left corner.
    void renderCells(unsigned short* buffer, unsigned int pitch) const;

    int getGridShift() const { return gridShift; }
    int getCellSize() const { return cellSize; }
    int getGridWidth() const { return gridWidth; }
    int getGridHeight() const { return gridHeight; }
    GridVertex* getVertices() { return vertices; }
    const unsigned short* getTexture() const { return texture; }
    const int* getSinTable() const { return sinTable; }

    static constexpr int kTextureSize = 256;
    static constexpr int kFullBrightness = 0x1000000;

protected:
    int gridShift;
    int cellSize;
    GridVertex* vertices; // gridWidth x gridHeight, row by row
    int gridWidth;
    int gridHeight;
    unsigned short* texture; // 256 x 256 texels, row by row
    int sinTable[1024];      // one period in 16.16

private:
    TexturedGrid(const TexturedGrid&) = delete;
    TexturedGrid& operator=(const TexturedGrid&) = delete;
};
