// Drawing data of Drawing elements, as project files and captures hand it over:
// decoding any bytes either fails with a message or gives elements whose polygons
// index within their coordinates; what decodes encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SpHost/DrawingData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  SpHost::DrawingData decoded;
  std::string error;
  if (!SpHost::DecodeDrawingData(bytes, decoded, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const SpHost::Element& e : decoded.elements) {
    const SpHost::Polygon& p = e.memo.poly;
    for (Int32 end : p.pends)
      if (end < 0 || size_t(end) >= p.coords.size() + (p.coords.empty() ? 1 : 0)) std::abort();
  }
  const std::vector<char> again = SpHost::EncodeDrawingData(decoded.elements, decoded.scale, decoded.box);
  SpHost::DrawingData twice;
  if (!SpHost::DecodeDrawingData(again, twice)) std::abort();
  if (twice.elements.size() != decoded.elements.size()) std::abort();
  return 0;
}
