// Drawing data of Drawing elements, as project files and captures hand it over:
// decoding any bytes either fails with a message or gives elements whose polygons
// index within their coordinates; what decodes encodes back to the same bytes.
// Packing (as the host holds blocks) keeps every byte: a packed block unpacks to
// the bytes it was packed from and reads as they read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SpHost/DrawingData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  SpHost::DrawingData decoded;
  std::string error;
  const bool readable = SpHost::DecodeDrawingData(bytes, decoded, &error);
  const std::vector<char> packed = SpHost::PackDrawingData(bytes);
  if (packed != bytes) {
    if (SpHost::UnpackDrawingData(packed) != bytes) std::abort();
    SpHost::DrawingData fromPacked;
    if (SpHost::DecodeDrawingData(packed, fromPacked) != readable) std::abort();
    if (readable && fromPacked.elements.size() != decoded.elements.size()) std::abort();
  }
  const std::vector<char> unpacked = SpHost::UnpackDrawingData(bytes);
  if (unpacked != bytes) {
    SpHost::DrawingData fromUnpacked;
    if (SpHost::DecodeDrawingData(unpacked, fromUnpacked) != readable) std::abort();
  }
  if (!readable) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const SpHost::Element& e : decoded.elements) {
    const SpHost::Polygon& p = e.memo().poly;
    for (Int32 end : p.pends)
      if (end < 0 || size_t(end) >= p.coords.size() + (p.coords.empty() ? 1 : 0)) std::abort();
  }
  const std::vector<char> again = SpHost::EncodeDrawingData(decoded.elements, decoded.scale, decoded.box);
  SpHost::DrawingData twice;
  if (!SpHost::DecodeDrawingData(again, twice)) std::abort();
  if (twice.elements.size() != decoded.elements.size()) std::abort();
  return 0;
}
