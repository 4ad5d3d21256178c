// links: compression rideruvez toolkit platform
// Unpacking speed of every archive kind on one generated 16 MiB module (a
// valid MOD head followed by sample-like data), in MB of output per second
// of wall time through the front, best of a few runs; and lhasa's own
// speed on the same -lh5- archive. The packed files are made here: zip and
// gzip by their tools, the rest by the test packers.
//   bench_unpack [runs]
#include "front/Decompressor.h"
#include "system/System.h"

#include "../tests/support/PackWriters.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zt_pack::Bytes;

Bytes makeModule(size_t size)
{
    // A four-channel MOD: title, 31 sample headers, order list, "M.K.", one
    // empty pattern; then waves with a little noise for the samples.
    Bytes b(1084 + 1024, 0);
    const char title[] = "bench song";
    std::copy(title, title + sizeof title - 1, b.begin());
    b[20 + 22] = 0x7F;   // sample 1: 65534 bytes
    b[20 + 23] = 0xFF;
    b[20 + 25] = 64;
    b[20 + 29] = 1;
    b[950] = 1;
    b[951] = 127;
    b[1080] = 'M', b[1081] = '.', b[1082] = 'K', b[1083] = '.';
    uint32_t state = 1;
    double phase = 0, step = 0.05;
    while (b.size() < size) {
        state = state * 1664525u + 1013904223u;
        if ((state >> 24) == 0)
            step = 0.01 + (state >> 8 & 0xFF) / 1024.0;
        phase += step;
        b.push_back((unsigned char)((int)(60 * ((phase - (int)phase) * 2 - 1)) + (int)(state >> 31)));
    }
    b.resize(size);
    return b;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best time of `runs` unpackings of `path` through the front.
double timeUnpack(const std::string& path, int runs, size_t expected)
{
    double best = 1e9;
    for (int i = 0; i < runs; i++) {
        const KwString out = System::getTempFileName();
        Decompressor front{KwString(path.c_str())};
        const auto start = std::chrono::steady_clock::now();
        const bool ok = front.decompress(out, DecompressorBase::HintModules);
        const double t = seconds(start);
        struct stat st;
        const bool sized = ok && stat(out.getStrBuffer(), &st) == 0 && (size_t)st.st_size == expected;
        DecompressorBase::removeFile(out);
        if (!sized) {
            std::printf("  %s: unpacking failed\n", path.c_str());
            return -1;
        }
        best = t < best ? t : best;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    char dirName[] = "/tmp/zt-bench-unpack-XXXXXX";
    if (!mkdtemp(dirName))
        return 1;
    const std::string dir = dirName;
    const size_t size = (16u << 20) - 1;   // PowerPacker's limit
    const Bytes module = makeModule(size);
    const std::string plain = dir + "/song.mod";
    writeFile(plain, module);

    struct Kind
    {
        const char* name;
        std::string path;
    };
    std::vector<Kind> kinds;
    std::printf("packing a %zu-byte module...\n", size);
    kinds.push_back({"PowerPacker", dir + "/song.pp"});
    writeFile(kinds.back().path, zt_pack::packPP20(module));
    kinds.push_back({"ZIP (deflate)", dir + "/song.zip"});
    std::system(("cd " + dir + " && zip -q song.zip song.mod").c_str());
    kinds.push_back({"gzip", dir + "/song.mod.gz"});
    std::system(("gzip -k " + plain).c_str());
    kinds.push_back({"LHA -lh5-", dir + "/song5.lha"});
    writeFile(kinds.back().path, zt_pack::writeLha({zt_pack::lhaPacked("song.mod", module, "-lh5-")}));
    kinds.push_back({"LHA -lh0-", dir + "/song0.lha"});
    writeFile(kinds.back().path, zt_pack::writeLha({zt_pack::lhaPacked("song.mod", module, "-lh0-")}));
    kinds.push_back({"LZX", dir + "/song.lzx"});
    zt_pack::LzxGroup g;
    g.members = {{"song.mod", module}};
    g.blockTypes = {3};
    g.blockSize = 1 << 20;
    writeFile(kinds.back().path, zt_pack::writeLzx({g}));
    kinds.push_back({"Unreal package", dir + "/song.umx"});
    Bytes umx(256, 0x11);
    umx[0] = 0xC1, umx[1] = 0x83, umx[2] = 0x2A, umx[3] = 0x9E;
    umx.insert(umx.end(), module.begin(), module.end());
    writeFile(kinds.back().path, umx);

    std::printf("%-16s %12s %10s %10s\n", "kind", "packed", "seconds", "MB/s");
    for (const Kind& k : kinds) {
        struct stat st;
        stat(k.path.c_str(), &st);
        const double t = timeUnpack(k.path, runs, size);
        if (t > 0)
            std::printf("%-16s %12lld %10.3f %10.1f\n", k.name, (long long)st.st_size, t, size / t / 1e6);
    }

    // lhasa on the same -lh5- archive, its output thrown away.
    double best = 1e9;
    for (int i = 0; i < runs; i++) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("lhasa pq " + dir + "/song5.lha > /dev/null 2>&1").c_str()) != 0) {
            best = -1;
            break;
        }
        const double t = seconds(start);
        best = t < best ? t : best;
    }
    if (best > 0)
        std::printf("%-16s %12s %10.3f %10.1f\n", "lhasa -lh5-", "", best, size / best / 1e6);

    std::system(("rm -rf " + dir).c_str());
    return 0;
}
