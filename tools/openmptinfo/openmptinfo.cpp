// Prints what libopenmpt reads from a module file, one fact per line:
//   channels N / orders N / patterns N / instruments N / samples N
//   order I P          (every order entry as libopenmpt lists it)
//   rows P R           (for each pattern asked for)
//   cell P ROW CH NOTE INSTRUMENT   (cells with a note or an instrument)
//   title TEXT / instrument I NAME / sample I NAME   (names, 1-based, may be empty)
// libopenmpt tells no sample lengths; those are checked through our own reader.
// Usage: openmptinfo FILE [PATTERN...]
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s FILE [PATTERN...]\n", argv[0]);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);

    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                             nullptr, &error, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "libopenmpt cannot read %s (error %d)\n", argv[1], error);
        return 1;
    }
    std::printf("channels %d\n", (int)openmpt_module_get_num_channels(mod));
    std::printf("orders %d\n", (int)openmpt_module_get_num_orders(mod));
    std::printf("patterns %d\n", (int)openmpt_module_get_num_patterns(mod));
    std::printf("instruments %d\n", (int)openmpt_module_get_num_instruments(mod));
    std::printf("samples %d\n", (int)openmpt_module_get_num_samples(mod));
    const char* title = openmpt_module_get_metadata(mod, "title");
    std::printf("title %s\n", title ? title : "");
    openmpt_free_string(title);
    for (int i = 0; i < openmpt_module_get_num_instruments(mod); i++) {
        const char* name = openmpt_module_get_instrument_name(mod, i);
        std::printf("instrument %d %s\n", i + 1, name ? name : "");
        openmpt_free_string(name);
    }
    for (int i = 0; i < openmpt_module_get_num_samples(mod); i++) {
        const char* name = openmpt_module_get_sample_name(mod, i);
        std::printf("sample %d %s\n", i + 1, name ? name : "");
        openmpt_free_string(name);
    }
    const int orders = openmpt_module_get_num_orders(mod);
    for (int i = 0; i < orders; i++)
        std::printf("order %d %d\n", i, (int)openmpt_module_get_order_pattern(mod, i));
    const int channels = openmpt_module_get_num_channels(mod);
    for (int a = 2; a < argc; a++) {
        const int p = std::atoi(argv[a]);
        const int rows = openmpt_module_get_pattern_num_rows(mod, p);
        std::printf("rows %d %d\n", p, rows);
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < channels; c++) {
                const int note = openmpt_module_get_pattern_row_channel_command(mod, p, r, c, OPENMPT_MODULE_COMMAND_NOTE);
                const int ins =
                    openmpt_module_get_pattern_row_channel_command(mod, p, r, c, OPENMPT_MODULE_COMMAND_INSTRUMENT);
                if (note || ins)
                    std::printf("cell %d %d %d %d %d\n", p, r, c, note, ins);
            }
    }
    openmpt_module_destroy(mod);
    return 0;
}
