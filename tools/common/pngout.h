// A small PNG writer for the art tools: 8-bit RGBA, each row with the filter of the smallest byte
// sum, deflated at level 9.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Filters the rows from the top into one buffer, deflates it whole and wraps it in PNG chunks
// after the signature. Pixels pass through pngout__rgba, pngout__deflate and pngout__chunk in
// turn, and the finished file comes back as a byte string. Numbers go out high byte first,
// whatever the machine's own order.
inline void pngout__put32(std::string& s, uint32_t v) {
  s.push_back(char(v >> 24));
  s.push_back(char((v >> 16) & 255));
  s.push_back(char((v >> 8) & 255));
  s.push_back(char(v & 255));
}

inline void pngout__chunk(std::string& out, const char* type, const std::string& data) {
  pngout__put32(out, uint32_t(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  // The CRC covers the type and the data but not the length, so body joins just those two.
  pngout__put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A zlib stream of the bytes at level 9.
inline std::string pngout__deflate(const std::string& in) {
  uLongf len = compressBound(uLong(in.size()));
  std::string z(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()),
                9) != Z_OK)
    throw std::runtime_error("deflate failed");
  z.resize(len);
  return z;
}

// pixels: width x height x 4 bytes, red first, rows from the top.
inline std::string pngout__rgba(int width, int height, const uint8_t* pixels) {
  std::string raw;
  const size_t stride = size_t(width) * 4;
  std::vector<uint8_t> prev(stride, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * stride;
    std::string best;
    long bestscore = -1;
    for (int ft = 0; ft < 5; ++ft) {
      std::string line(1, char(ft));
      long score = 0;
      for (size_t i = 0; i < stride; ++i) {
        // The same channel of the left, above and above-left pixels; outside the picture they
        // count as 0.
        const int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
        int pr = 0;
        switch (ft) {
          case 1: pr = a; break;
          case 2: pr = b; break;
          case 3: pr = (a + b) / 2; break;
          case 4: {
            // Ties prefer a, then b. With a=10, b=20, c=12, p is 18 and b is nearest.
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            pr = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            break;
          }
          default: break;
        }
        const uint8_t v = uint8_t(row[i] - pr);
        line.push_back(char(v));
        // Counts the wrapped difference by its distance from zero: 255 stands for -1 and adds 1.
        score += v < 128 ? v : 256 - v;
      }
      if (bestscore < 0 || score < bestscore) {
        bestscore = score;
        best = line;
      }
    }
    raw += best;
    // The next row is predicted from unfiltered bytes, so row is kept here, not best.
    std::copy(row, row + stride, prev.begin());
  }
  const std::string z = pngout__deflate(raw);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  pngout__put32(ihdr, uint32_t(width));
  pngout__put32(ihdr, uint32_t(height));
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  pngout__chunk(out, "IHDR", ihdr);
  pngout__chunk(out, "IDAT", z);
  pngout__chunk(out, "IEND", std::string());
  return out;
}
