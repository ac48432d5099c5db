// The support library's kinds table (KlHost/ElemKinds.hpp). The part uses differ by
// kind as the host offers them: lamps and zones open their parameters but are no
// objects of the lists, skylights are named by their part only.
#include "KlHost/ElemKinds.hpp"

#include <array>

namespace kl {

namespace {

Int32 ObjectPart(const HostElementRecord& r) { return r.object.libInd; }
Int32 OpeningPart(const HostElementRecord& r) { return r.opening.libInd; }
Int32 ZonePart(const HostElementRecord& r) { return r.zone.libInd; }

constexpr unsigned kPartOfObject = kPartListed | kPartNamed | kPartParams | kPartPlaced;
constexpr unsigned kPartOfOpening = kPartListed | kPartNamed | kPartParams;

const SElemKind kKinds[] = {
    {HostElemType::Object, HostLibType::Object, ObjectPart, kPartOfObject, nullptr},
    {HostElemType::Lamp, HostLibType::Lamp, ObjectPart, kPartParams | kPartPlaced, nullptr},
    {HostElemType::Window, HostLibType::Window, OpeningPart, kPartOfOpening, nullptr},
    {HostElemType::Door, HostLibType::Door, OpeningPart, kPartOfOpening, nullptr},
    {HostElemType::Skylight, HostLibType::Skylight, OpeningPart, kPartNamed, nullptr},
    {HostElemType::Zone, 0, ZonePart, kPartParams, nullptr},
    {HostElemType::Line, 0, nullptr, 0, [](HostElementRecord& r, UInt8 order) { r.line.drwIndex = order; }},
    {HostElemType::Arc, 0, nullptr, 0, [](HostElementRecord& r, UInt8 order) { r.arc.drwIndex = order; }},
    {HostElemType::Text, 0, nullptr, 0, [](HostElementRecord& r, UInt8 order) { r.text.drwIndex = order; }},
    {HostElemType::Hatch, 0, nullptr, 0, [](HostElementRecord& r, UInt8 order) { r.hatch.drwIndex = order; }},
    {HostElemType::PolyLine, 0, nullptr, 0,
     [](HostElementRecord& r, UInt8 order) { r.polyLine.drwIndex = order; }},
};

// The rows by type, made once.
const std::array<const SElemKind*, HostElemType::Last + 1>& ByType() {
  static const auto table = [] {
    std::array<const SElemKind*, HostElemType::Last + 1> t{};
    for (const SElemKind& k : kKinds) t[std::size_t(k.type)] = &k;
    return t;
  }();
  return table;
}

}  // namespace

const SElemKind* ElemKindOf(Int32 type) {
  if (type < 0 || type > HostElemType::Last) return nullptr;
  return ByType()[std::size_t(type)];
}

Int32 LibPartIndexOf(const HostElementRecord& element, EElemPartUse use) {
  const SElemKind* kind = ElemKindOf(element.header.typeID);
  return kind != nullptr && (kind->partUses & use) != 0 ? kind->libInd(element) : 0;
}

}  // namespace kl
