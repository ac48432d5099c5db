// The copy text of machinings: the XML text in which machinings are copied from one
// plank and pasted onto others, held in memory by the add-on.
//
//   <sp_opmcclip>
//   <mc par0="302" par1="0.10000000000000001" ... par15="0">options</mc>
//   </sp_opmcclip>
//
// Guarantees:
//   - a machining written and read back has the same sixteen numbers, exactly, and
//     the same options text (up to kMcClipOptionsMax bytes of UTF-8), whatever the
//     process locale;
//   - a pasted machining belongs to no operation and gets a new id from the list;
//   - a text that is not a copy text, or one element of it that is broken, pastes
//     nothing: every element is read before the first one is added.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Plank/McBase.hpp"

class CFrameMcList;

// The copy text of the machinings, in the given order.
std::string McWriteClipText(const std::vector<const CFrameMcBase*>& machinings);
// The machinings of a copy text (elements of type code 0 or a bad par0 left out).
// Throws XMLException: "Reading xml-file (mem) failed: Line %d column %d." for a
// text that is not well-formed XML with the root "sp_opmcclip", and the element's
// error for a broken "mc" element (its text names the element).
std::vector<std::unique_ptr<CFrameMcBase>> McReadClipText(const char* text);
// Reads the copy text whole, then adds each machining to the list, merging it
// into one it covers or that covers it; the count added or merged. Throws as
// McReadClipText, with the list unchanged.
int McPasteClipText(CFrameMcList& list, const char* text);
