// A plank's data image (the chunk store's element image) taken apart into its
// chunks and built again, for tests and fuzz targets that damage one chunk.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace damagetest {

struct Chunk {
  std::string tag;
  std::uint32_t version = 0;
  std::string data;
};

struct Image {
  std::string head;  // the 32-byte image header
  std::vector<Chunk> chunks;

  // False when the bytes are no image of whole chunks.
  bool Parse(const std::vector<char>& bytes) {
    chunks.clear();
    if (bytes.size() < 32) return false;
    head.assign(bytes.data(), 32);
    std::size_t at = 32;
    while (bytes.size() - at >= 24) {
      Chunk c;
      c.tag.assign(bytes.data() + at, 4);
      std::uint32_t length = 0, padded = 0;
      std::memcpy(&length, bytes.data() + at + 4, 4);
      std::memcpy(&c.version, bytes.data() + at + 8, 4);
      std::memcpy(&padded, bytes.data() + at + 16, 4);
      if (padded < length || bytes.size() - at - 24 < padded) return false;
      c.data.assign(bytes.data() + at + 24, length);
      chunks.push_back(c);
      at += 24 + padded;
    }
    return at == bytes.size();
  }
  std::vector<char> Build() const {
    std::vector<char> out(head.begin(), head.end());
    for (const Chunk& c : chunks) {
      const std::uint32_t length = std::uint32_t(c.data.size()), padded = (length + 7) & ~7u;
      char header[24] = {};
      std::memcpy(header, c.tag.data(), 4);
      std::memcpy(header + 4, &length, 4);
      std::memcpy(header + 8, &c.version, 4);
      header[12] = 0x57;
      header[13] = 0x57;
      std::memcpy(header + 16, &padded, 4);
      out.insert(out.end(), header, header + 24);
      out.insert(out.end(), c.data.begin(), c.data.end());
      out.resize(out.size() + (padded - length), '\0');
    }
    return out;
  }
  Chunk* Find(const char* tag) {
    for (Chunk& c : chunks)
      if (c.tag == tag) return &c;
    return nullptr;
  }
};

}  // namespace damagetest
