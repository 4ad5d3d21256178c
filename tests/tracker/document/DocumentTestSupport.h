// Helpers of the document tests: a scratch directory, file bytes, outside
// tools and the shared data folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace doc_test {

// /work/shared beside the repository, or where ZT_SHARED_DIR points.
inline std::string sharedDir()
{
    // The variable wins whenever it is set, even to an empty string, because only a null pointer
    // falls through to the next choice.
    if (const char* s = std::getenv("ZT_SHARED_DIR"))
        return s;
    // The path is cut at its last "/corpus/", so "/data/corpus/list.sh" gives "/data". A value
    // without that part falls through to the folder beside the source tree.
    if (const char* c = std::getenv("ZT_CORPUS_SH")) {
        std::string p(c);
        const size_t cut = p.rfind("/corpus/");
        if (cut != std::string::npos)
            return p.substr(0, cut);
    }
    return std::string(ZT_SOURCE_DIR) + "/../shared";
}

inline bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty vector skips fwrite, since its data() may be null, and counts as success: the
    // result is an empty file.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may only fail to reach the disk here.
    return std::fclose(f) == 0 && ok;
}

inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

inline bool copyFile(const std::string& from, const std::string& to)
{
    return writeFile(to, readFile(from));
}

inline bool haveTool(const char* name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Collects standard output only. The exit status is dropped, so a command that fails gives
// whatever it printed before.
inline std::string runOutput(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Names come in the order readdir gives them, unsorted, and those starting with a dot are left
// out, "." and ".." among them. A directory that cannot be opened gives an empty list, which tests
// take as a reason to skip.
inline std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A fresh directory that goes with everything in it.
class ScratchDir
{
public:
    ScratchDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-doc-XXXXXX";
        // mkdtemp replaces the six X's in place, hence the writable buffer. On failure dir stays
        // empty, and the destructor then removes nothing.
        if (mkdtemp(&pattern[0]))
            dir = pattern;
    }
    ~ScratchDir()
    {
        if (!dir.empty()) {
            // The chmod goes first so that rm can enter and empty directories a test has left
            // without write permission.
            const std::string cmd = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "could not remove %s\n", dir.c_str());
        }
    }
    // A copy would remove the directory while the other object still hands out paths in it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

} // namespace doc_test

namespace doc_test {

// What tools/xmref (libopenmpt) reads of a file: the order list and the note
// and instrument of every cell that has one.
struct XmrefReport
{
    bool ok = false;
    int channels = 0, instruments = 0, patterns = 0;
    std::vector<int> orders;
    std::vector<int> rows;
    std::vector<std::vector<int>> cells;   // pattern, row, channel, note, instrument
};

inline std::string toolPath(const char* name)
{
    const char* bin = std::getenv("ZT_BIN");
    return std::string(bin ? bin : ZT_BINARY_DIR "/bin") + "/" + name;
}

inline bool toolBuilt(const char* name)
{
    return access(toolPath(name).c_str(), X_OK) == 0;
}

inline XmrefReport xmref(const std::string& path)
{
    XmrefReport r;
    FILE* p = popen(("'" + toolPath("xmref") + "' '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        int a, b, c, d, e;
        // sscanf returns how many numbers it converted, so a line counts only when it is complete.
        // "pattern 3 rows 64" appends 64 and drops the 3, so places in rows and orders follow the
        // order of printing. "patterns 5" fails the earlier "pattern %d" test because its "s" is
        // no number.
        if (std::sscanf(line, "cell %d %d %d %d %d", &a, &b, &c, &d, &e) == 5)
            r.cells.push_back({a, b, c, d, e});
        else if (std::sscanf(line, "pattern %d rows %d", &a, &b) == 2)
            r.rows.push_back(b);
        else if (std::sscanf(line, "order %d %d", &a, &b) == 2)
            r.orders.push_back(b);
        else if (std::sscanf(line, "channels %d", &a) == 1)
            r.channels = a;
        else if (std::sscanf(line, "instruments %d", &a) == 1)
            r.instruments = a;
        else if (std::sscanf(line, "patterns %d", &a) == 1)
            r.patterns = a;
    }
    // A tool that ends with an error leaves ok false, though whatever was parsed until then stays
    // in the report.
    r.ok = pclose(p) == 0;
    return r;
}

} // namespace doc_test
