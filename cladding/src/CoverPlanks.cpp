/*
 * Creates the timber planks of a weatherboard cover and keeps a record of each. AddPlank takes a
 * new plank from the container, shapes it from the material node, drops it if it is too thin, and
 * then applies the element settings from the XML. Formulas in the material see the wall and angle
 * values through CFrameCoverPlankEval, which the caller fills beforehand. CoverPlankPlace supplies
 * the storey and layer that planks are created with.
 */
#include "Cladding/CoverPlanks.hpp"

#include <cmath>
#include <cstring>

#include "Cladding/CoverTypes.hpp"
#include "CoverRead.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/Tokens.hpp"

namespace {

// The element description of a weatherboard plank: "[parentid]" in a text stands for
// the ID of the plank's window or door ("?" for any other source).
class CFrameXmlToElemCover : public kl::CAcadXmlToElem {
 public:
  explicit CFrameXmlToElemCover(const HostElementRecord* source) {
    const bool opening = source != nullptr && (source->header.typeID == HostElemType::Window ||
                                               source->header.typeID == HostElemType::Door);
    if (opening) {
      parentId_ = coverread::IdText(source->header.guid);
    } else {
      parentId_ = "?";
    }
  }
  bool StringHook(const char* text, char* buffer, std::size_t size) override {
    std::string out = text != nullptr ? text : "";
    static const std::string kTag = "[parentid]";
    // The search goes on behind the inserted ID, so an ID that itself contains the tag cannot loop
    // forever.
    for (std::size_t at = out.find(kTag); at != std::string::npos; at = out.find(kTag, at + parentId_.size()))
      out.replace(at, kTag.size(), parentId_);
    return kl::CAcadXmlToElem::StringHook(out.c_str(), buffer, size);
  }

 private:
  std::string parentId_;
};

}  // namespace

// Absolute values make the result independent of the direction in which the line is drawn: (3, -4)
// gives 0.6 and 0.8. A line without length gives 0 for both.
void CFrameCoverPlankEval::SetAngle(double dx, double dy) {
  const double len = std::hypot(dx, dy);
  cosAngle = len > 0 ? std::fabs(dx / len) : 0;
  sinAngle = len > 0 ? std::fabs(dy / len) : 0;
}

// These names are matched without regard to case and go before the base class's symbols of the
// same name.
Int32 CFrameCoverPlankEval::LookupSymbol(const char* name, double& value) {
  const struct {
    const char* name;
    double value;
  } symbols[] = {{"jamb_depth", jambDepth}, {"wall_distance", wallDistance}, {"cosangle", cosAngle}, {"sinangle", sinAngle}};
  for (const auto& s : symbols)
    if (StrCmpNoCase(name, s.name) == 0) {
      value = s.value;
      return kl::kEvalSymFound;
    }
  return kl::CEval::LookupSymbol(name, value);
}

// Returns null if the plank would be shorter than the minimum length or its section is too thin.
// Otherwise the pointer leads into the records list and stays valid while others are added, until
// this record is discarded.
CFrameCoverPlank* CFrameCoverPlankList::AddPlank(const CPlanePoly& plane, double x1, double y1, double x2, double y2,
                                                 const CFrameCoverLine* line, const XMLItem& typeNode,
                                                 const XMLItem& material, const std::string& group, Int16 storey,
                                                 Int32 layer, CFrameCoverPlankEval& eval,
                                                 const HostElementRecord* source) {
  const CFrameCoverMisc misc = types_.GetMisc();
  // With a minimum of 0.3, a length of 0.29995 still passes and 0.2998 does not.
  if (misc.minLength > std::hypot(x2 - x1, y2 - y1) + 0.0001) return nullptr;
  IFramePlankHandler* handler = ctx_.Container().NewPlank();
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(handler);
  if (plank == nullptr) kl::ThrowAcadException(APIERR_GENERAL, "Weatherboards: no timber plank kind");
  CFrameCoverPlank record;
  record.group = group;
  if (line != nullptr) record.line = *line;
  record.x1 = x1, record.y1 = y1, record.x2 = x2, record.y2 = y2;
  record.plank = plank;
  CFramePlankFromMaterial args;
  args.story = storey;
  args.layer = layer;
  args.node = material;
  args.begin = {x1, y1};
  args.end = {x2, y2};
  args.offset = 0;
  args.alignment = kAlignNone;
  args.eval = &eval;
  try {
    CreatePlankFromMaterial(*plank, plane, args);
  } catch (...) {
    // The plank is already in the container at this point, so it must be marked deleted before the
    // error goes on, or a half-made plank would stay behind.
    plank->MarkDeleted(true);
    throw;
  }
  record.reversed = args.reversed ? 1 : 0;
  kl::CParamHandler& params = plank->GetParams();
  double width = 0, height = 0;
  // A missing or zero parameter falls back to the size of the library object itself.
  if (!params.GetNum("iWidth", width) || width == 0) width = plank->Elem().object.xRatio;
  if (!params.GetNum("iHeight", height) || height == 0) height = plank->Elem().object.yRatio;
  if (width < 0.002 || height < 0.002) {
    plank->MarkDeleted(true);
    return nullptr;
  }
  params.SetStr("iElemGroup", group.c_str());
  // The record prefers the line's source over the source argument, whereas "[parentid]" in the
  // texts below comes from the argument alone.
  if (line != nullptr) {
    record.source = line->source;
  } else if (source != nullptr) {
    record.source = source->header.guid;
  }
  CFrameXmlToElemCover converter(source);
  converter.Init(&plank->Elem(), &params);
  // The settings run from the general to the particular: those for all new planks, those of the
  // type, then the material's own.
  converter.ParseChildren(types_.NewPlankSettings(), false);
  converter.ParseChildren(typeNode.GetChildByPath("settings/newplank"), false);
  converter.ParseChildren(material, false);
  converter.Finish();
  // The script is a sibling of the material, so it is looked up through the common parent.
  if (!material.IsEmpty()) record.script = material.GetParent().GetChildByPath("script");
  records.push_back(record);
  return &records.back();
}

// Removes the plank together with its record; the iterator and any pointer to the record are
// invalid afterwards.
void CFrameCoverPlankList::Discard(std::list<CFrameCoverPlank>::iterator record) {
  if (record->plank != nullptr) record->plank->MarkDeleted(true);
  records.erase(record);
}

// Fills storey and layer. The storey found in the settings goes before the wall's own, and a layer
// named in the types goes before the wall's layer. The named layer is created if it does not
// exist.
void CoverPlankPlace(const CFrameCmdContext& ctx, CFrameCoverXml& types, const CFrameCoverToolSettings& settings,
                     const HostElementRecord& wall, Int16& storey, Int32& layer) {
  storey = settings.storeyFound != 0 ? settings.storeyIndex : wall.header.floorInd;
  layer = wall.header.layer;
  const std::string name = types.GetMisc().layer;
  if (name.empty()) return;
  Int32 index = 0;
  // An index of 0 is a failure even without an error code, and is then reported as a general
  // error.
  if (const GSErrCode err = kl::GetOrCreateLayer(name.c_str(), index); err != NoError || index == 0)
    kl::ThrowAcadException(err != NoError ? err : APIERR_GENERAL, "Layer %s", name.c_str());
  // A layer that does not pass the scope's check stops the command here, before planks are placed
  // on it.
  if (!ctx.Scope().CheckLayer(index, true, true))
    kl::ThrowAcadException(APIERR_GENERAL, "Layer %s", name.c_str());
  layer = index;
}
