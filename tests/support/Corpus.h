// The real-module corpus (songs from Debian game-data packages), fetched on
// demand by ../shared/corpus/corpus.sh. Tests that use it must GTEST_SKIP()
// when corpusFiles() comes back empty.
#pragma once

#include <cstdio>
#include <cstdlib>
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

} // namespace zt_test
