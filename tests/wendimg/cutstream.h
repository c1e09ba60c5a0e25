// A zlib stream cut short, made by the system Python, for the readers of packed image formats.
#pragma once
#include <cstddef>
#include <string>

#include "support/testutil.h"

// A zlib stream of the first `keep` bytes of `bytes`, flushed to a byte boundary and cut there, as
// a stream of the whole would begin: a stream cut short whose complete part is exactly those bytes.
// Made through a file in `folder`.
inline std::string tw__cutstream(const std::string& folder, const std::string& bytes, size_t keep) {
  static int n = 0;
  const std::string path = folder + "/cut" + std::to_string(++n);
  tw__writeall(path, bytes.substr(0, keep));
  return tw__capture("/usr/bin/python3 -c 'import sys,zlib; c=zlib.compressobj(); d=open(sys.argv[1],\"rb\").read(); "
                     "sys.stdout.buffer.write(c.compress(d)+c.flush(zlib.Z_SYNC_FLUSH))' '" + path + "'");
}
