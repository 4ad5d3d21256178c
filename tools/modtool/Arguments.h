// Command-line arguments of a modtool subcommand: positional words and
// "--name value" options with integer values.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Sorts an argument array into positional words and options in the constructor, which stops at the
// first option it can't use and clears a flag. Callers test valid() before reading anything,
// because a failed parse leaves both lists partly filled and operator[] does no bounds check.
// Positional words stay pointers into argv, so argv must outlive the object, while option names
// are copied.
class Arguments
{
public:
    // `names` lists the options the command accepts.
    Arguments(int argc, char** argv, std::initializer_list<const char*> names)
    {
        for (int i = 0; i < argc; i++) {
            const char* a = argv[i];
            if (std::strncmp(a, "--", 2) != 0) {
                positional.push_back(a);
                continue;
            }
            bool known = false;
            for (const char* n : names)
                known = known || std::strcmp(a + 2, n) == 0;
            char* end = nullptr;
            const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (!known || i + 1 >= argc || !end || *end) {
                std::fprintf(stderr, "modtool: bad option %s\n", a);
                ok = false;
                return;
            }
            options.push_back({a + 2, value});
            // Steps over the value, so it is never taken for a positional word or, as in "--end
            // -1", looked at again.
            i++;
        }
    }

    bool valid(size_t positionalCount) const { return ok && positional.size() == positionalCount; }
    const char* operator[](size_t i) const { return positional[i]; }

    // The first match wins: "--rate 8000 --rate 9000" gives 8000.
    long get(const char* name, long fallback) const
    {
        for (const Option& o : options)
            if (o.name == name)
                return o.value;
        return fallback;
    }

private:
    struct Option
    {
        std::string name;
        long value;
    };
    std::vector<const char*> positional;
    std::vector<Option> options;
    bool ok = true;
};
