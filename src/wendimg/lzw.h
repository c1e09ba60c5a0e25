// The variable-length-code LZW coder of GIF images, in both directions.
//
// Code stream: codes packed least significant bit first into bytes, the bytes carried in sub-blocks
// (a length byte 1..255 and that many bytes) ended by a length byte of 0. With a minimum code size m
// the clear code is 2^m, the end code 2^m + 1, the first free code 2^m + 2, codes start m + 1 bits
// wide and grow to 12 bits at most.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "wendroot/obj.h"
#include "wendroot/str8.h"

// String table of the encoder: 8,009 cells of 32 bits, a used cell holding key x 4096 + code, an
// empty cell all ones in its upper 20 bits. A key is prefix code x 256 + next byte.
class thashtable : public tobjectex {
 public:
  static constexpr int32_t cells = 8009;
  uint32_t table[cells];

  const char* classname() const override { return "thashtable"; }
  void create();
  void clear();
  void add(uint32_t key, int32_t code);
  // The code stored for the key, -1 when none.
  int32_t find(uint32_t key) const;
};

// Decodes the stream starting at the 0-based position (the minimum-code-size byte) of the data into
// at most maxout indices appended to out, in stream order. The position ends past the sub-block
// terminator (or at the end of data), whatever the codes held. True when the codes were whole up to
// the end code or up to maxout; false on damage (a bad code size, an undefined code, data cut short),
// where out keeps the indices decoded before it.
bool gif__lzwdecodeto(const uint8_t* data, int64_t length, int64_t& pos, int64_t maxout, std::vector<uint8_t>& out);

// Row of the pixel rows of an interlaced image of the given height that the k-th stored row fills
// (passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
int32_t gif__interlacerow(int32_t k, int32_t height);

// Decodes the stream at the 1-based position of the source into the destination, which becomes
// exactly width x height bytes (rows in order; interlaced streams are put in their rows). Pixels the
// codes do not reach are 0. The position is advanced past every byte read. True when every pixel was
// decoded.
bool gif__lzwdecode(int64_t& pos1, tstrvar source, tstrvar dest, int32_t width, int32_t height, bool interlaced);

// Encodes every byte of the source (one palette index per byte) with minimum code size 8 into the
// destination, which is emptied first: the code-size byte, the sub-blocks and the terminator. The
// error text is set on failure.
bool gif__lzwencode(tstrvar source, tstrvar dest, std::string& error);
// Plain-memory form: appends the encoding of count indices to out.
bool gif__lzwencodebytes(const uint8_t* data, int64_t count, std::string& out);
// Replaces the buffer's bytes by their encoding.
bool gif__lzwencodeinplace(tstrvar buffer, std::string& error);
