// Applying a change mask to an element record.
//
// A mask has the record's layout. Callers mark a field by setting its first byte
// (or all of its bytes) to a non-zero value; for the header's fields and the fields
// of the element kind's record view marked Whole (HostAPI/Records/Element.hpp), a
// marked first byte takes the whole field. Bytes outside those fields are taken one
// by one where marked. The element's type, GUID and modification stamp never change
// through a mask.
#include <vector>

#include "ElementKinds.hpp"
#include "FieldMask.hpp"

namespace SpHost {

namespace {
bool IsProtected(size_t i) {
  return i < sizeof(Int32) || (i >= offsetof(HostElementHeader, guid) && i < offsetof(HostElementHeader, groupGuid));
}
}  // namespace

void ApplyMask(HostElementRecord& target, const HostElementRecord& source, const HostElementMask& mask) {
  const ElementKind& kind = KindOf(target.header.typeID);
  std::vector<char> taken(sizeof(HostElementRecord), 0);
  auto takeField = [&](const HostRecordField& f) {
    if (f.mask != HostFieldMask::Whole || mask.bytes[f.offset] == 0) return;
    for (size_t i = f.offset; i < size_t(f.offset) + f.size; ++i) {
      taken[i] = 1;
      if (!IsProtected(i)) target.bytes[i] = source.bytes[i];
    }
  };
  for (const HostRecordField& f : kHostHeaderMaskFields) takeField(f);
  for (int i = 0; i < kind.fieldCount; ++i) takeField(kind.fields[i]);
  for (size_t i = 0; i < sizeof(HostElementRecord); ++i)
    if (!taken[i] && mask.bytes[i] != 0 && !IsProtected(i)) target.bytes[i] = source.bytes[i];
}

void ApplyMask(ElementRecord& target, const HostElementRecord& source, const HostElementMask& mask) {
  target.Change([&](HostElementRecord& whole) { ApplyMask(whole, source, mask); });
}

}  // namespace SpHost
