// Modeless palettes and the registry of open palettes by GUID.
// Invariant: a palette is in the registry exactly while it is open, and no two
// registered palettes share a GUID.
#include "DG/Dialog.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace DG {
namespace {

// Never destroyed, for the same reason as the panel list: palettes may outlive
// this library's statics at exit.
std::vector<Palette*>& OpenPalettes() {
  static auto* open = new std::vector<Palette*>;
  return *open;
}

// Compares addresses only, without looking into the palette, so it also works for a pointer whose
// palette has been destroyed.
bool IsRegistered(const Palette* palette) {
  const auto& open = OpenPalettes();
  return std::find(open.begin(), open.end(), palette) != open.end();
}

}  // namespace

// Removes one pair of enclosing braces and converts to upper case, so "{ab-1}" and "AB-1" both
// become "AB-1". The format is not checked.
std::string Palette::CanonicalGuid(const std::string& guid) {
  std::string text = guid;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

Palette::Palette(const std::string& guid, const std::string& title, short width, short height)
    : ModelessBase(title, width, height), guid_(CanonicalGuid(guid)) {}

Palette::Palette(Int32 resourceId, const std::string& guid)
    : ModelessBase(resourceId), guid_(CanonicalGuid(guid)) {}

void Palette::SetStatus(Int32 status) {
  if (status != Active && status != Inactive)
    throw std::invalid_argument("DG: status " + std::to_string(status) + " for " + Describe());
  status_ = status;
}

Palette::~Palette() {
  auto& open = OpenPalettes();
  // Destroying an open palette takes it out of the registry, so no dangling pointer stays there;
  // this destructor sends no closed event.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void Palette::BeginEventProcessing() {
  if (open_) return;
  if (Palette* other = Find(guid_))
    throw std::logic_error("DG: " + Describe() + " opened while " + other->Describe() +
                           " with the same GUID " + guid_ + " is open");
  // State and registry are complete before the observers run, so a handler can already find this
  // palette or close it again.
  open_ = true;
  visible_ = true;
  OpenPalettes().push_back(this);
  SendOpened();
}

void Palette::EndEventProcessing() {
  if (!open_) return;
  // Cleared first, so a handler of the closed event that ends the palette again returns at the
  // guard.
  open_ = false;
  visible_ = false;
  auto& open = OpenPalettes();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  SendClosed(false);
}

bool Palette::SendCloseRequest() {
  if (!open_) return false;
  // A handler may close the palette itself while being asked, so open_ is read again afterwards.
  // The result tells whether it is closed, whoever did it.
  if (SendCloseRequested(false) && open_) EndEventProcessing();
  return !open_;
}

void Palette::BringToFront() {
  if (!open_) return;
  auto& open = OpenPalettes();
  // The registry doubles as the stacking order, with the front palette last.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  open.push_back(this);
}

Palette* Palette::Find(const std::string& guid) {
  const std::string key = CanonicalGuid(guid);
  for (Palette* palette : OpenPalettes())
    if (palette->guid_ == key) return palette;
  return nullptr;
}

std::vector<Palette*> Palette::GetOpenPalettes() { return OpenPalettes(); }

void Palette::SendIdleToAll() {
  // Idle handlers may open, close or destroy palettes. The copy keeps the loop valid, and the
  // registry test comes before the first use of each pointer.
  const std::vector<Palette*> copy = OpenPalettes();
  for (Palette* palette : copy)
    if (IsRegistered(palette) && palette->IsIdleEventEnabled()) palette->SendIdle();
}

}  // namespace DG
