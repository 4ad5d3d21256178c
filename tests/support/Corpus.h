// The real-module corpus (songs from Debian game-data packages), fetched on
// demand by ../shared/corpus/corpus.sh. Tests that use it must GTEST_SKIP()
// when corpusFiles() comes back empty.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace zt_test {

inline std::string corpusScript()
{
    if (const char* s = std::getenv("ZT_CORPUS_SH"))
        return s;
    return std::string(ZT_SOURCE_DIR) + "/../shared/corpus/corpus.sh";
}

// Absolute paths of one format ("xm", "mod", "s3m", "it", "gz"), or of all
// files for an empty format. Empty when the corpus cannot be fetched.
inline std::vector<std::string> corpusFiles(const std::string& format = "")
{
    static bool fetched = false, available = false;
    const std::string script = corpusScript();
    if (!fetched) {
        fetched = true;
        const std::string cmd = "bash '" + script + "' fetch >/dev/null 2>&1";
        available = std::system(cmd.c_str()) == 0;
    }
    std::vector<std::string> files;
    if (!available)
        return files;
    const std::string cmd = "bash '" + script + "' list " + format + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return files;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        if (!s.empty())
            files.push_back(s);
    }
    pclose(p);
    return files;
}

// ../shared/testdata: modules in further formats and real archives (see its
// README). Tests that use it must GTEST_SKIP() when the list comes back empty.
inline std::string testdataDir()
{
    if (const char* s = std::getenv("ZT_TESTDATA"))
        return s;
    return std::string(ZT_SOURCE_DIR) + "/../shared/testdata";
}

// Absolute paths of the files in one folder of the test data ("modules/669",
// "archives"), sorted by name; empty when the folder is absent.
inline std::vector<std::string> testdataFiles(const std::string& folder)
{
    std::vector<std::string> files;
    const std::string dir = testdataDir() + "/" + folder;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        files.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

// The test data's modules of one format folder ("669", "amf", "dbm", ...).
inline std::vector<std::string> testdataModules(const std::string& format)
{
    return testdataFiles("modules/" + format);
}

} // namespace zt_test
