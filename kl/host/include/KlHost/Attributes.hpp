// Host attributes (layers, fills, composites, building materials) by name or index.
//
// Names passed as "default code" are 8-bit texts in the host's default character
// code; "UTF-8" names are converted at the edge. A name search that fails and holds
// "?" or "*" is read as a case-insensitive wildcard pattern over the type's names.
#pragma once
#include <cstddef>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

// A composite attribute followed by its definition (skins in the definition's handle).
struct CompositeWithDef {
  HostAttributeRecord attr;
  HostAttributeDefinition def;
};

bool AttributeExists(Int32 type, Int32 index);
// Fills record with the attribute of the name (or the first in index order matching
// the name as a pattern); false when none.
bool FindAttrByName(Int32 type, const char* name, HostAttributeRecord& record);
Int32 AttrIndexByName(Int32 type, const char* utf8Name);  // 0 when not found
// The name in UTF-8 (cut to size - 1 at a character boundary); the host error.
GSErrCode GetAttrName(Int32 type, Int32 index, char* buffer, std::size_t size);
bool GetLayerByName(const char* utf8Name, HostAttributeRecord& record, GSErrCode* error = nullptr);
// The index of the layer of the name, creating the layer when there is none.
GSErrCode GetOrCreateLayer(const char* name, Int32& index);
// Releases what the record owns and zeroes it.
void ResetAttribute(HostAttributeRecord& record);

// Skin `number` of the composite. Throws std::out_of_range("GetComp") when the number
// is not below the skin count or the definition's handle does not hold that skin.
const HostSkin* GetCompSkin(const CompositeWithDef& composite, Int32 number);
// The cut fill / surface material of the skin's building material; 0 when unreadable.
Int32 GetCompSkinFill(const CompositeWithDef& composite, Int32 number);
Int32 GetCompSkinMaterial(const CompositeWithDef& composite, Int32 number);

}  // namespace kl
