// The host's records, by byte layout.
//
// Each record is declared once, here; the add-on and the stand-in read the same
// declaration. A field the add-on uses gets a name and a static_assert on its offset;
// bytes nobody names stay in reserved arrays so that sizes match the host's.
//
// Records whose bytes mean different things for different element (or attribute)
// types are unions of views. Every view begins with the common part (the element
// header, the attribute's type/index/flags/name), so a view's offsets are offsets
// in the whole record and read the same numbers the host documents.
#pragma once

#include "HostAPI/Records/Basics.hpp"
#include "HostAPI/Records/Element.hpp"
#include "HostAPI/Records/Memo.hpp"
#include "HostAPI/Records/Decompose.hpp"
#include "HostAPI/Records/Attribute.hpp"
#include "HostAPI/Records/Library.hpp"
#include "HostAPI/Records/Environment.hpp"
#include "HostAPI/Records/Model3D.hpp"
#include "HostAPI/Records/Primitives.hpp"
#include "HostAPI/Records/AddOn.hpp"

#undef SP_REC_AT
