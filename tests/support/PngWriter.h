// Writes 8-bit RGB images as PNG files, with no library: the image data go
// in stored (uncompressed) deflate blocks unless the caller hands in a zlib
// compressor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zt_png {

// writePng puts a filter byte before each pixel row, hands the result to the compressor and writes
// the signature and three chunks in order. Two checksums are involved: crc32 closes each chunk,
// while storedZlib ends its stream with an Adler-32 of the uncompressed bytes. crc32 fills its
// table on the first call, and passing an earlier result as crc continues that checksum over
// further data.
inline uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++)
        crc = table[(crc ^ data[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

// A zlib stream of stored blocks.
inline std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t pos = 0;
    // The body runs once even for empty input, because the stream needs a final block: it then has
    // length 0.
    do {
        // A stored block's length field has 16 bits, so 70000 bytes become a block of 65535 and a
        // final one of 4465.
        const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        out.push_back(pos + n == raw.size() ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        // The length is followed by its complement, low byte first: 4465 (0x1171) goes out as 71
        // 11 8E EE.
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        // Reducing at every step keeps both sums below 65536, so they fit the two halves of the
        // checksum.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(adler >> s));
    return out;
}

// The result goes into IDAT unchanged, so it must be a complete zlib stream with header and
// checksum.
typedef std::vector<uint8_t> (*Compressor)(const std::vector<uint8_t>& raw);

// rgb holds width * height * 3 bytes, row by row.
inline bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                     Compressor compress = storedZlib)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; y++) {
        // Filter type 0 leaves the row's bytes as they are; a row 2 pixels wide thus takes 7
        // bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * width * 3,
                   rgb.begin() + static_cast<long>(y + 1) * width * 3);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::fwrite(signature, 1, 8, f);
    auto chunk = [f](const char* type, const std::vector<uint8_t>& data) {
        uint8_t len[4] = {static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
                          static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
        std::fwrite(len, 1, 4, f);
        // The CRC covers the type and the data but not the length, so these two share a buffer.
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        std::fwrite(body.data(), 1, body.size(), f);
        const uint32_t crc = crc32(body.data(), body.size());
        uint8_t c[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                        static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
        std::fwrite(c, 1, 4, f);
    };
    // Width and height go high byte first; then come 8 bits per channel and colour type 2, RGB.
    std::vector<uint8_t> ihdr = {static_cast<uint8_t>(width >> 24),  static_cast<uint8_t>(width >> 16),
                                 static_cast<uint8_t>(width >> 8),   static_cast<uint8_t>(width),
                                 static_cast<uint8_t>(height >> 24), static_cast<uint8_t>(height >> 16),
                                 static_cast<uint8_t>(height >> 8),  static_cast<uint8_t>(height),
                                 8, 2, 0, 0, 0};
    chunk("IHDR", ihdr);
    chunk("IDAT", compress(raw));
    chunk("IEND", {});
    return std::fclose(f) == 0;
}

} // namespace zt_png
