// Text helpers the art tools share: splitting table fields, writing bytes as C++ arrays, and
// writing a generated file.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The fields of `s` between the separators, empty ones included.
inline std::vector<std::string> codeout__split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// A C++ definition of a static byte array holding `bytes`, 24 values a line.
inline std::string codeout__bytesarray(const std::string& name, const std::string& bytes) {
  std::ostringstream o;
  o << "static const uint8_t " << name << "[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) o << "\n   ";
    o << ' ' << unsigned(uint8_t(bytes[i])) << ',';
  }
  o << "\n};\n";
  return o.str();
}

// Writes `bytes` to the file `path`, replacing it; throws when it cannot be opened.
inline void codeout__writefile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
