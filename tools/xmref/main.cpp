// xmref FILE: the order list and every pattern cell's note and instrument as
// libopenmpt reads them, one line each, for comparison in tests; then, for
// every cell with a volume or effect command, a line
//   fx PATTERN ROW CHANNEL VOLCMD VOLUME EFFECT PARAMETER VOLTEXT EFFTEXT
// with libopenmpt's numbers and its one-letter names ('.' for none).
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// A one-letter name, or '.' for none (libopenmpt shows an empty field as
// a space or a dot).
char letter(const std::string& text)
{
    for (char ch : text)
        if (ch != ' ' && ch != '.')
            return ch;
    return '.';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmref FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return 1;
    try {
        openmpt::module mod(in);
        std::printf("channels %d\n", mod.get_num_channels());
        std::printf("instruments %d\n", mod.get_num_instruments());
        std::printf("orders %d\n", mod.get_num_orders());
        for (int o = 0; o < mod.get_num_orders(); o++)
            std::printf("order %d %d\n", o, mod.get_order_pattern(o));
        std::printf("patterns %d\n", mod.get_num_patterns());
        for (int p = 0; p < mod.get_num_patterns(); p++) {
            const int rows = mod.get_pattern_num_rows(p);
            std::printf("pattern %d rows %d\n", p, rows);
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < mod.get_num_channels(); c++) {
                    const int note = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                    const int ins = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_instrument);
                    if (note || ins)
                        std::printf("cell %d %d %d %d %d\n", p, r, c, note, ins);
                }
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < mod.get_num_channels(); c++) {
                    const int volcmd = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_volumeffect);
                    const int vol = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_volume);
                    const int eff = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_effect);
                    const int par = mod.get_pattern_row_channel_command(p, r, c, openmpt::module::command_parameter);
                    if (!volcmd && !vol && !eff && !par)
                        continue;
                    const std::string volText =
                        mod.format_pattern_row_channel_command(p, r, c, openmpt::module::command_volumeffect);
                    const std::string effText =
                        mod.format_pattern_row_channel_command(p, r, c, openmpt::module::command_effect);
                    std::printf("fx %d %d %d %d %d %d %d %c %c\n", p, r, c, volcmd, vol, eff, par,
                                letter(volText), letter(effText));
                }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xmref: %s\n", e.what());
        return 1;
    }
    return 0;
}
