/*
 * Writes the fixed-width text fields inside the settings bytes and keeps them terminated, looking
 * up each width by offset in Frs1::kTextFields.
 */
#include "Core/SettingsBlock.hpp"

#include <algorithm>

namespace {
std::size_t WidthOf(std::size_t offset) {
  for (const Frs1::TextField& f : Frs1::kTextFields)
    if (f.offset == offset) return f.width;
  return 0;
}
}  // namespace

void CFrameSettingsBlock::SetText(std::size_t offset, const char* text) {
  const std::size_t width = WidthOf(offset);
  if (width == 0) return;
  char* field = Text(offset);
  std::memset(field, 0, width);
  // The zero fill leaves the terminator: a field of width 8 takes 7 bytes.
  if (text != nullptr) std::memcpy(field, text, std::min(std::strlen(text), width - 1));
}

void CFrameSettingsBlock::TerminateTexts() {
  for (const Frs1::TextField& f : Frs1::kTextFields) bytes[f.offset + f.width - 1] = 0;
}
