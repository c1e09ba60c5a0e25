// In-place compression: round trips at page edges and at 5 MB in plain and paged strings, every
// compressed result read back by zlib's own uncompress, streams made by zlib read by us, streams cut
// short giving their complete part, and the failures (damaged, preset dictionary, output limit) that
// empty the buffer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <random>
#include <string>

#include "wendroot/crc.h"
#include "wendroot/str.h"
#include "wendroot/strtest.h"
#include "wendroot/track.h"
#include "wendwin/binder.h"
#include "wendzip/zip.h"

namespace {

class Zip : public tstrcountedtest {};

std::string randombytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// Words drawn at random: compressible, but not trivially.
std::string sometext(size_t n, uint32_t seed) {
  static const char* words[] = {"play", "list ", "the ", "tune", "wick ", "volume", " 42", "\r\n", "track ", "album "};
  std::mt19937 g(seed);
  std::string s;
  s.reserve(n + 8);
  while (s.size() < n) s += words[g() % 10];
  s.resize(n);
  return s;
}

std::string zlibcompress(const std::string& in, int level) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
                      static_cast<uLong>(in.size()), level),
            Z_OK);
  out.resize(n);
  return out;
}

bool zlibuncompress(const std::string& in, size_t size, std::string& out) {
  out.assign(size + 1, '\0');  // one spare byte: an overlong result is an error too
  uLongf n = static_cast<uLongf>(out.size());
  const int r = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
                           static_cast<uLong>(in.size()));
  out.resize(n);
  return r == Z_OK;
}

// Runs one direction on a plain or paged string holding `in`; returns the result and its contents.
bool run(bool paged, const std::string& in, bool compress, std::string& out, int64_t maxout = zip__nolimit) {
  bool ok;
  if (paged) {
    tstr9* s = str__new9();
    s->settext(in);
    ok = compress ? zip__compress(s) : zip__decompress(s, maxout);
    out = str__text(s);
    str__free9(s);
  } else {
    tstr8* s = str__newtext(in);
    ok = compress ? zip__compress(s) : zip__decompress(s, maxout);
    out = str__text(s);
    str__free(s);
  }
  return ok;
}

TEST_F(Zip, RoundTripsAtPageEdgesAndLarge) {
  const size_t sizes[] = {1, 2, 4095, 4096, 4097, 8191, 8192, 8193, 16384, 20000, 5u << 20};
  for (bool paged : {false, true}) {
    for (size_t n : sizes) {
      for (bool text : {false, true}) {
        const std::string in = text ? sometext(n, static_cast<uint32_t>(n)) : randombytes(n, static_cast<uint32_t>(n));
        std::string packed, back, theirs;
        ASSERT_TRUE(run(paged, in, true, packed)) << n;
        ASSERT_TRUE(zlibuncompress(packed, in.size(), theirs)) << paged << " " << n << " " << text;
        EXPECT_TRUE(theirs == in) << n;
        ASSERT_TRUE(run(!paged, packed, false, back)) << n;
        EXPECT_TRUE(back == in) << paged << " " << n << " " << text;
        if (text && n >= 8192) {
          EXPECT_LT(packed.size(), in.size() / 2);
        }
      }
    }
  }
  // Empty: true and still empty, both ways.
  std::string out = "x";
  EXPECT_TRUE(run(false, "", true, out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(run(true, "", false, out));
  EXPECT_EQ(out, "");
}

TEST_F(Zip, ReadsStreamsZlibMadeAtEveryLevel) {
  const std::string in = sometext(100000, 5) + randombytes(30000, 6);
  for (int level = 0; level <= 9; ++level) {
    for (bool paged : {false, true}) {
      std::string back;
      EXPECT_TRUE(run(paged, zlibcompress(in, level), false, back)) << level;
      EXPECT_TRUE(back == in) << level;
    }
  }
}

TEST_F(Zip, DamagedStreamsFailAndEmptyTheBuffer) {
  const std::string in = sometext(50000, 9);
  const std::string good = zlibcompress(in, 6);
  std::string badheader = good;
  badheader[1] = static_cast<char>(badheader[1] ^ 1);  // header check no longer divisible by 31
  std::string badadler = good;
  badadler.back() = static_cast<char>(badadler.back() ^ 0x55);
  std::string baddata = good;
  baddata[good.size() / 2] = static_cast<char>(baddata[good.size() / 2] ^ 0xFF);
  std::string badmethod = good;
  badmethod[0] = 0x77;

  // A stream that asks for a preset dictionary.
  std::string dictstream;
  {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    const std::string dict = "the tune wick play list";
    ASSERT_EQ(deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size())),
              Z_OK);
    dictstream.assign(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(dictstream.data());
    z.avail_out = static_cast<uInt>(dictstream.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    dictstream.resize(z.total_out);
    deflateEnd(&z);
  }

  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"not zlib", "plain text, not a stream at all"},
      {"bad header", badheader},
      {"bad method", badmethod},
      {"wrong Adler-32", badadler},
      {"damaged data", baddata},
      {"preset dictionary", dictstream},
  };
  for (const auto& c : cases) {
    for (bool paged : {false, true}) {
      std::string out = "unchanged";
      const auto t0 = std::chrono::steady_clock::now();
      EXPECT_FALSE(run(paged, c.data, false, out)) << c.what;
      EXPECT_EQ(out, "") << c.what;
      EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.what;
    }
  }
}

TEST_F(Zip, CutStreamsGiveTheirCompletePart) {
  const std::string in = randombytes(40000, 3) + sometext(40000, 8);
  for (int level : {1, 9}) {
    const std::string good = zlibcompress(in, level);
    // Cut anywhere after the header (at page edges of a paged string too, and inside the Adler-32):
    // success, and the bytes are exactly what the stream's complete part gives.
    for (size_t cut : {size_t(2), size_t(3), size_t(100), size_t(8191), size_t(8192), size_t(8193), good.size() / 2,
                       good.size() - 4, good.size() - 1}) {
      for (bool paged : {false, true}) {
        std::string out = "unchanged";
        ASSERT_TRUE(run(paged, good.substr(0, cut), false, out)) << level << " " << cut;
        EXPECT_TRUE(in.compare(0, out.size(), out) == 0) << cut;
        if (cut >= good.size() - 4) {
          EXPECT_EQ(out.size(), in.size()) << cut;  // only the check value is missing
        } else if (cut > 100) {
          EXPECT_GT(out.size(), 0u) << cut;
          EXPECT_LT(out.size(), in.size()) << cut;
        }
      }
    }
  }
  // Bytes after the end of the stream are not part of it.
  const std::string good = zlibcompress(in, 6);
  std::string out;
  for (const std::string& tail : {std::string("tail"), good}) {
    ASSERT_TRUE(run(true, good + tail, false, out));
    EXPECT_TRUE(out == in);
  }
  // A cut stream still keeps the output limit.
  EXPECT_FALSE(run(false, good.substr(0, good.size() / 2), false, out, 1000));
  EXPECT_EQ(out, "");
}

TEST_F(Zip, OutputLimit) {
  // 20 MB of zeros pack to about 20 KB: a reader must not be made to allocate at will.
  const std::string bomb = zlibcompress(std::string(20u << 20, '\0'), 9);
  ASSERT_LT(bomb.size(), 40000u);
  std::string out;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(run(true, bomb, false, out, 1 << 20));
  EXPECT_EQ(out, "");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

  const std::string in = sometext(30000, 4);
  const std::string packed = zlibcompress(in, 6);
  EXPECT_TRUE(run(false, packed, false, out, 30000));
  EXPECT_EQ(out.size(), 30000u);
  EXPECT_FALSE(run(false, packed, false, out, 29999));
  EXPECT_FALSE(run(false, packed, false, out, 0));
}

TEST_F(Zip, VariablesAndTemporaries) {
  tstr8* none = nullptr;
  EXPECT_FALSE(zip__compress(none));
  EXPECT_FALSE(zip__decompress(none, zip__nolimit));

  // A temporary is freed by the call, whatever the result.
  tstr8* t = str__newtemptext("temporary data");
  EXPECT_TRUE(zip__compress(t));
  EXPECT_EQ(t, nullptr);
  tstr8* t2 = str__newtemptext("not a stream");
  EXPECT_FALSE(zip__decompress(t2, zip__nolimit));
  EXPECT_EQ(t2, nullptr);

  // Level 9 through the common entry also round trips.
  tstr8* s = str__newtext(sometext(10000, 1));
  const std::string before = str__text(s);
  EXPECT_TRUE(zip__inplace(s, true, false));
  std::string theirs;
  EXPECT_TRUE(zlibuncompress(str__text(s), before.size(), theirs));
  EXPECT_TRUE(theirs == before);
  EXPECT_TRUE(zip__decompress(s, zip__nolimit));
  EXPECT_TRUE(str__text(s) == before);
  str__free(s);
}

TEST(ZipInfo, UnitInfoAndCrcAgreeWithZlib) {
  const struct {
    const char* key;
    const char* want;
  } keys[] = {{"wendzip.ver", "4.00.185"}, {"WENDZIP.Date", "18jun2025"}, {"wendzip.name", "Zip"},
              {"wendzip.other", ""},       {"wendzip", ""},             {"wendio.ver", ""}};
  for (const auto& k : keys) {
    std::string v = "stale";
    zip__unitinfo(k.key, v);
    EXPECT_EQ(v, k.want) << k.key;
  }
  // The byte-string CRC-32 equals zlib's on random buffers of many lengths, plain and paged.
  std::mt19937 g(11);
  for (int i = 0; i < 40; ++i) {
    const size_t n = i < 20 ? static_cast<size_t>(i) : g() % 70000;
    const std::string data = randombytes(n, g());
    const uint32_t want = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n)));
    tstr8* s8 = str__newtext(data);
    tstr9* s9 = str__new9();
    s9->settext(data);
    EXPECT_EQ(crc__str(s8), want) << n;
    EXPECT_EQ(crc__str(s9), want) << n;
    str__free(s8);
    str__free9(s9);
  }
}

// The Adler-32 of a stream's contents equals zlib's: lengths around the 16-byte steps and the
// 5,552-byte reductions, all-0xFF bytes (the largest sums), any start address, and a value carried on
// across pieces split anywhere.
TEST(ZipInfo, AdlerAgreesWithZlib) {
  auto want = [](uint32_t start, const std::string& d, size_t at, size_t n) {
    const Bytef* p = reinterpret_cast<const Bytef*>(d.data() + at);
    return static_cast<uint32_t>(adler32(start, p, static_cast<uInt>(n)));
  };
  const std::string noise = randombytes(200000, 5);
  const std::string full(200000, '\xFF');
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 5551, 5552, 5553, 5552 * 2 + 7, 65536, 199990};
  for (const std::string* d : {&noise, &full})
    for (size_t n : lengths)
      for (size_t at : {size_t(0), size_t(1), size_t(9)}) {
        SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(at));
        EXPECT_EQ(zip__adler32(1, d->data() + at, n), want(1, *d, at, n));
        // From a running value with both halves near their largest.
        EXPECT_EQ(zip__adler32(0xFFF0FFF0u, d->data() + at, n), want(0xFFF0FFF0u, *d, at, n));
      }
  std::mt19937 g(3);
  for (int i = 0; i < 20; ++i) {
    const std::string& d = i % 2 ? full : noise;
    uint32_t v = 1;
    size_t at = 0;
    while (at < 150000) {
      const size_t n = g() % 20000;
      v = zip__adler32(v, d.data() + at, n);
      at += n;
    }
    EXPECT_EQ(v, want(1, d, 0, at)) << i;
  }
}

}  // namespace
