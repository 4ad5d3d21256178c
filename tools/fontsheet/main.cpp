// Renders every font face through the toolkit into one PNG sheet:
//     fontsheet docs/font-sheet.png
// Each face shows its row, name and size, codes 32 to 255 in cells, and a
// line of sample text.

#include "graphics/KwDisplayDeviceMemory.h"
#include "fonts/KwFont.h"
#include "graphics/KwGraphicsAbstract.h"
#include "PngZlib.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lists the rows of the toolkit's font table, lays them out in two columns and draws them on a
// display device in memory, whose pixels are then copied out and written as a PNG. Each family has
// one selected face at a time, so the drawing loop selects a face before using it and puts the
// label face back before the next caption. Block heights are worked out before drawing, and the
// drawing offsets have to match them.
const int columns = 2;
const int columnWidth = 440;
const int margin = 6;

// The row indexes KwFont::fontEntries, and the family is the slot in which that face has to be
// selected before it can be drawn.
struct Face
{
    int row;
    KwFont::FontID family;
};

// One pixel more than the glyph, which leaves a gap between neighbouring cells.
int cellWidth(const KwFont* f) { return static_cast<int>(f->getCharWidth()) + 1; }
int cellHeight(const KwFont* f) { return static_cast<int>(f->getCharHeight()) + 1; }

// Adds up the caption (10), seven rows of 32 codes, a gap of 4, the sample line and a gap of 8.
// For a font 8 pixels high that is 10 + 63 + 4 + 8 + 8 = 93.
int blockHeight(const KwFont* f)
{
    return 10 + 7 * cellHeight(f) + 4 + static_cast<int>(f->getCharHeight()) + 8;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 1;
    }
    std::vector<Face> faces;
    for (int row = 0; row < KwFont::numFontEntries; row++) {
        const KwFont::FontEntry& e = KwFont::fontEntries[row];
        // The family follows from the glyph width alone: 6 is tiny, 12 is large and any other
        // width counts as system.
        const KwFont::FontID family =
            e.width == 6 ? KwFont::FONT_TINY : e.width == 12 ? KwFont::FONT_LARGE : KwFont::FONT_SYSTEM;
        faces.push_back({row, family});
    }

    // Lay the faces out top to bottom in two columns of about equal height.
    int total = 0;
    // Measured with whichever face is selected now, so the faces of a family have to share one
    // height.
    for (const Face& f : faces)
        total += blockHeight(KwFont::getFont(f.family));
    std::vector<int> columnOf(faces.size()), yOf(faces.size());
    int column = 0, y = margin, height = 0;
    for (size_t i = 0; i < faces.size(); i++) {
        const int h = blockHeight(KwFont::getFont(faces[i].family));
        // Moves on when a block would pass half the total. With ten blocks of 93 the limit is 465
        // + 6 = 471: the fifth ends at 471 and stays, the sixth would end at 564 and opens column
        // two. The last column takes whatever remains.
        if (column + 1 < columns && y + h > total / columns + margin) {
            column++;
            y = margin;
        }
        columnOf[i] = column;
        yOf[i] = y;
        y += h;
        if (y > height)
            height = y;
    }
    height += margin;

    KwDisplayDeviceMemory device(columns * columnWidth, height, 32);
    KwGraphicsAbstract* g = device.open();
    g->setRect(KwRect(0, 0, columns * columnWidth, height));
    g->validateRect();
    g->setColor(KwColor(24, 24, 36));
    g->fill();

    KwFont* label = KwFont::getFont(KwFont::FONT_SYSTEM);
    const std::string labelFace = KwFont::getCurrentFontFace(KwFont::FONT_SYSTEM);
    for (size_t i = 0; i < faces.size(); i++) {
        const Face& f = faces[i];
        const KwFont::FontEntry& e = KwFont::fontEntries[f.row];
        const int x0 = columnOf[i] * columnWidth + margin, y0 = yOf[i];
        // Limits drawing to this face's column, so that a long line cannot run into the next one.
        g->setRect(KwRect(columnOf[i] * columnWidth, y0, (columnOf[i] + 1) * columnWidth, height));
        g->validateRect();

        // The previous round may have selected another system face, which would otherwise draw
        // this caption too.
        KwFont::selectFontFace(KwFont::FONT_SYSTEM, labelFace.c_str());
        char caption[96];
        std::snprintf(caption, sizeof(caption), "%02d %s (%s)", f.row, e.name,
                      f.family == KwFont::FONT_TINY ? "5x6" : f.family == KwFont::FONT_LARGE ? "12x12" : "8x8");
        g->setFont(label);
        g->setColor(KwColor(255, 200, 90));
        g->drawString(caption, x0, y0);

        KwFont::selectFontFace(f.family, e.name);
        KwFont* font = KwFont::getFont(f.family);
        g->setFont(font);
        const int cw = cellWidth(font), ch = cellHeight(font);
        for (int code = 32; code < 256; code++) {
            // Code 65 is 33 places after 32, so it lands in column 1 of row 1.
            const int cx = x0 + ((code - 32) % 32) * cw, cy = y0 + 10 + ((code - 32) / 32) * ch;
            g->setColor(KwColor(48, 48, 72));
            g->fill(KwRect(cx, cy, cx + cw - 1, cy + ch - 1));
            g->setColor(KwColor(255, 255, 255));
            g->drawChar(static_cast<unsigned char>(code), cx, cy);
        }
        g->setColor(KwColor(160, 255, 160));
        // The long sample has 51 characters, 612 pixels at 12 each, which is wider than a column;
        // the short one has 27 and needs 324.
        const char* sample = f.family == KwFont::FONT_LARGE
                                 ? "Quick brown fox 0123 \xFD\xFE \xF1\xF2\xF3"
                                 : "The quick brown fox jumps. 0123456789 \xFC\xFB \xFD\xFE \xF1\xF2\xF3 Ok\xEF";
        g->drawString(sample, x0, y0 + 10 + 7 * ch + 4);
    }
    KwFont::selectFontFace(KwFont::FONT_SYSTEM, labelFace.c_str());
    device.close();

    std::vector<uint8_t> rgb(static_cast<size_t>(device.getSize().width) * height * 3);
    for (int py = 0; py < height; py++)
        for (int px = 0; px < device.getSize().width; px++) {
            const KwColor c = device.getPixel(px, py);
            uint8_t* p = &rgb[(static_cast<size_t>(py) * device.getSize().width + px) * 3];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
        }
    if (!zt_png::writePng(argv[1], device.getSize().width, height, rgb, zt_png::deflateZlib)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
