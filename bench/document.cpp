// links: tracker
// The document's slow operations on the real-module corpus: openSong of every
// corpus file (read, convert to XM through a temporary file, widen every
// pattern), and each optimise run (analysis and real clean-up of every kind)
// on the largest XM and MOD. Reports the median and the worst of several runs
// in milliseconds.
//   bench_document [runs per case] [corpus.sh]   (or ZT_CORPUS_SH)
#include "document/ModuleEditor.h"
#include "document/OptimizeOperations.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Seconds on the monotonic clock, which setting the system time does not disturb. Only the
// difference of two calls means anything; callers multiply it by 1000 for milliseconds.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Collects what the script prints for one format, one path per line, with its error output thrown
// away. A pipe that cannot be opened and a script that prints nothing both give an empty list, so
// main sees a missing corpus simply as no files.
std::vector<std::string> corpus(const std::string& script, const char* format)
{
    std::vector<std::string> files;
    FILE* p = popen(("bash '" + script + "' list " + format + " 2>/dev/null").c_str(), "r");
    if (!p)
        return files;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        // fgets keeps the line end, which would otherwise become part of the file name; blank
        // lines are dropped.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!s.empty())
            files.push_back(s);
    }
    pclose(p);
    return files;
}

// Size in bytes, or 0 when stat fails. The empty path that marks an unfilled slot in main also
// gives 0, so the first file with any content takes the slot.
long fileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

struct Figures
{
    double median, worst;
};

// Takes its own copy to sort, so the caller's order stays. The list must hold at least one time.
// An even count takes the upper of the two middle values: of 4 runs, index 2 is the third fastest.
Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void report(const std::string& what, const Figures& f)
{
    std::printf("%-60s median %8.2f ms  worst %8.2f ms\n", what.c_str(), f.median, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    // At least one run, because summarise needs a time to pick; text that is not a number reads as
    // 0 and becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The corpus script: the argument, ZT_CORPUS_SH, or ../shared beside the
    // repository (the program lives in build/bench/).
    std::string script = argc > 2 ? argv[2] : "";
    if (script.empty() && std::getenv("ZT_CORPUS_SH"))
        script = std::getenv("ZT_CORPUS_SH");
    if (script.empty()) {
        const std::string self(argv[0]);
        // Cuts the program's own path at the last build folder:
        // /src/app/build/bench/bench_document gives /src/app/../shared/corpus/corpus.sh. Started
        // by a path without that part, it looks from the current folder instead.
        const size_t cut = self.rfind("/build/bench/");
        script = (cut == std::string::npos ? std::string(".") : self.substr(0, cut)) + "/../shared/corpus/corpus.sh";
    }

    double worstOpen = 0;
    std::string worstFile;
    std::string largest[2];
    for (const char* format : {"xm", "mod", "s3m", "it"}) {
        for (const std::string& path : corpus(script, format)) {
            std::vector<double> ms;
            for (int r = 0; r < runs; r++) {
                // A new editor for each run, so no run opens over an already loaded song. Its
                // construction and destruction fall outside the timed part.
                ModuleEditor doc;
                const double t = now();
                doc.openSong(path.c_str());
                ms.push_back((now() - t) * 1000);
            }
            const Figures f = summarise(ms);
            // Files are ranked by their worst run, not their median. worstFile stays empty when no
            // format listed a file, which is the test for a missing corpus below.
            if (f.worst > worstOpen) {
                worstOpen = f.worst;
                worstFile = path;
            }
            // Slot 0 keeps the largest XM and slot 1 the largest MOD; the other two formats are
            // only timed for opening. Of equally large files the first stays.
            const int k = std::string(format) == "xm" ? 0 : std::string(format) == "mod" ? 1 : -1;
            if (k >= 0 && fileSize(path) > fileSize(largest[k]))
                largest[k] = path;
        }
    }
    if (worstFile.empty()) {
        std::fprintf(stderr, "no corpus\n");
        return 1;
    }
    std::printf("openSong, slowest file: %s\n", worstFile.substr(worstFile.rfind('/') + 1).c_str());
    {
        // The slowest file is timed afresh, so the worst figure printed can differ from the one
        // that selected it.
        std::vector<double> ms;
        for (int r = 0; r < runs; r++) {
            ModuleEditor doc;
            const double t = now();
            doc.openSong(worstFile.c_str());
            ms.push_back((now() - t) * 1000);
        }
        report("openSong (slowest corpus file)", summarise(ms));
    }

    struct Run
    {
        const char* name;
        kw_uint32 flags;
    } cases[] = {
        {"remove unused patterns", OptimizeOperations::RemoveUnused | OptimizeOperations::RemovePatterns},
        {"remove unused instruments", OptimizeOperations::RemoveUnused | OptimizeOperations::RemoveInstruments},
        {"remove unused samples", OptimizeOperations::RemoveUnused | OptimizeOperations::RemoveSamples},
        {"minimise samples", OptimizeOperations::MinimizeSamples},
        {"convert samples to 8 bit", OptimizeOperations::ConvertSamplesTo8Bit},
        {"everything", 0xFF},
    };
    for (const std::string& path : largest) {
        if (path.empty())
            continue;
        std::printf("optimise on %s\n", path.substr(path.rfind('/') + 1).c_str());
        for (const Run& c : cases) {
            // Each case runs first as analysis only, then as the real clean-up with the same
            // flags.
            for (bool evaluate : {true, false}) {
                std::vector<double> ms;
                for (int r = 0; r < runs; r++) {
                    // The song is reopened before every run, untimed, because a real clean-up
                    // changes the document and a second one would find less to do.
                    ModuleEditor doc;
                    doc.openSong(path.c_str());
                    KwSimpleVector<KwString> log(8, true);
                    const double t = now();
                    OptimizeOperations::cleanUp(doc, c.flags, evaluate, log);
                    ms.push_back((now() - t) * 1000);
                }
                report(std::string(evaluate ? "analyze  " : "optimize ") + c.name, summarise(ms));
            }
        }
    }
    return 0;
}
