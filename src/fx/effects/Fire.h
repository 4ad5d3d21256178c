// Rising flames for a 24-bit buffer: random heat dropped into a hidden row
// below the picture drifts upwards, smoothing and cooling, and every heat cell
// is drawn through a black-blue-red-yellow-white table as a 2 x 2 block.
#pragma once

#include "effects/FXAbstract.h"

class Fire : public FXAbstract
{
public:
    // A black fire: every heat cell 0.
    Fire(int width, int height);
    ~Fire() override;

    // The colour table: a gradient through black, dark blue, red, yellow and
    // white (entries 192 and up).
    void buildColorLUT();
    // Seeds, spreads and draws one step. Every pixel of the buffer is
    // written; an odd last column or row is black.
    void render(unsigned char* buffer) override;

    // cols x (rows + 2) cells: rows 0..rows - 1 drawn, row rows hidden, row
    // rows + 1 the seeds. A cell selects colour heat >> 8.
    unsigned short* getHeat() { return heat; }
    int getCols() const { return cols; }
    int getRows() const { return rows; }
    // 256 entries of red, green, blue.
    const unsigned char* getColorTable() const { return colorTable; }

private:
    unsigned short* heat;
    int cols;
    int rows;
    unsigned char colorTable[256 * 3];

    Fire(const Fire&) = delete;
    Fire& operator=(const Fire&) = delete;
};
