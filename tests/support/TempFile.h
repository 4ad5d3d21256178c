// A unique temporary file for one test, removed when the object goes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace zt_test {

// The constructor creates the file and keeps its name in path_, which stays empty if that fails.
// The descriptor is closed at once, so write and read reopen the file by name. Copying is deleted
// because two owners of one name would both unlink it.
class TempFile
{
public:
    explicit TempFile(const std::string& suffix = "")
    {
        const char* dir = std::getenv("TMPDIR");
        std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/zt_test_XXXXXX" + suffix;
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        // mkstemps fills in the X's in place, hence the writable buffer; the length keeps the
        // suffix intact, 4 for ".wav".
        const int fd = mkstemps(buf.data(), (int)suffix.size());
        if (fd >= 0) {
            close(fd);
            path_ = buf.data();
        }
    }
    ~TempFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }

    bool write(const std::vector<unsigned char>& bytes) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that the file is closed even after a short write.
        return std::fclose(f) == 0 && ok;
    }

    std::vector<unsigned char> read() const { return readFile(path_); }

    // A file that cannot be opened gives the same empty result as an empty one.
    static std::vector<unsigned char> readFile(const std::string& path)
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

private:
    std::string path_;
};

} // namespace zt_test
