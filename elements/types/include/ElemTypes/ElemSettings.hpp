// Element settings from the type catalogue: the plank settings of element generation
// (elem/settings/plank/misc and neighbours), the settings applied to new elements of
// a kind, and the defaults of a new plank of a layer.
//
// Guarantees:
//   - an ID format from the data ("idstr", "boardidstr") is kept only when it is texts
//     around a single "%s" ("%%" a percent sign); any other conversion is logged and
//     the default kept, and no format from data ever reaches printf: IDs are made by
//     FormatPlankId, which replaces the "%s" itself;
//   - the plank settings are read once per command: the outermost environment keeps
//     them.
#pragma once
#include <string>

#include "Plank/ElemPlankSettings.hpp"
#include "SpXml/XMLItem.hpp"

namespace kl {
class CAcadXmlToElem;
}
class CFrameCmdContext;
struct CFrameElemTypeLayer;

// Kinds of new elements whose settings the catalogue holds.
enum class NewElemKind : int { Plank = 0, ProjectionSide = 1, ProjectionTop = 2 };

// Loads the record unless its loaded byte is set: defaults first, then what the
// catalogue's elem/settings says (a missing elem/settings/plank/misc is logged and
// keeps every default), logged through the catalogue's services.
void LoadElemPlankMiscSettings(CFrameElemPlankMiscSettings& record);
// The record of the command's scope (its outermost environment), loaded once per
// command.
const CFrameElemPlankMiscSettings& ElemPlankMiscSettings(const CFrameCmdContext& ctx);
// Outside any command: a record read afresh on every call.
const CFrameElemPlankMiscSettings& ElemPlankMiscSettingsAfresh();

// Whether format is texts around a single "%s", with "%%" as a percent sign (a
// format without "%s" is the text alone); else false with the reason.
bool CheckPlankIdFormat(const char* format, std::string* reason = nullptr);
// The ID of a piece of the element elemId: format with its "%s" replaced and each
// "%%" made "%". A format CheckPlankIdFormat refuses throws std::invalid_argument
// naming it.
std::string FormatPlankId(const char* format, const char* elemId);

// Applies the new-element settings of kind to an element being created through the
// converter (bound by the caller): "newelemplank", "newelemprojside" or
// "newelemprojtop", below base when one is given, else below the catalogue's
// "elem/settings". With safe set a failing lookup is logged, not thrown. Gives the
// setting's name.
const char* ApplyNewElemSettings(NewElemKind kind, kl::CAcadXmlToElem& converter, const XMLItem& base = XMLItem(),
                                 bool safe = true);
// Applies every default source to a new plank of a layer, each later one over the
// earlier: the catalogue's settings of the kind, the plank material's own
// "plankdefaults" (not the materials file's general ones), and the element type's own
// "settings/<name>" of the type the layer definition comes from.
void ApplyPlankDefaults(const CFrameElemTypeLayer& layer, const char* materialId, NewElemKind kind,
                        kl::CAcadXmlToElem& converter);
