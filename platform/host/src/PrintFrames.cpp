// The story's drawing frames (SpHost/PrintFrames.hpp).
#include "SpHost/PrintFrames.hpp"

#include <algorithm>

#include "GSRoot/CharConv.hpp"
#include "LibPartLooks.hpp"

namespace SpHost {

namespace {

// Collects the placed print and log drawing frames of one story and picks the outermost among
// them. PrintFramesOf walks the model's elements, keeps those IsPrintFrame accepts and turns each
// into a box with its texts and print order. TopLevelFrames compares such boxes pairwise through
// Inside, which allows kFrameInsideTolerance on each side. Both lists keep the order of their
// input.
bool Inside(const API_Box& inner, const API_Box& outer) {
  const double t = kFrameInsideTolerance;
  return inner.xMin >= outer.xMin - t && inner.yMin >= outer.yMin - t && inner.xMax <= outer.xMax + t &&
         inner.yMax <= outer.yMax + t;
}

}  // namespace

bool IsPrintFrame(const Model& m, const Element& e) {
  if (e.Type() != HostElemType::Object) return false;
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  if (part == nullptr) return false;
  static const GS::Guid print = GS::Guid::Parse(kPrintFrameGuid), log = GS::Guid::Parse(kLogDrawingFrameGuid);
  return part->Guid() == print || part->Guid() == log;
}

std::vector<PrintFrame> PrintFramesOf(const Model& m, Int16 story) {
  std::vector<PrintFrame> out;
  for (const Element& e : m.Elements()) {
    // IsPrintFrame is true only when the library part is found, which is what lets the next line
    // dereference FindLibPart without a test of its own.
    if (e.deleted || !IsNullGuid(e.database) || e.rec.header().floorInd != story || !IsPrintFrame(m, e)) continue;
    const LibPart& part = *m.FindLibPart(e.rec.object().libInd);
    const HostObjectPart& o = e.rec.object();
    PrintFrame f;
    f.guid = e.rec.header().guid;
    const double a = PartParamValue(e, part, "A", o.xRatio), b = PartParamValue(e, part, "B", o.yRatio);
    // A frame turned inside out (a negative size) still covers the box between its corners.
    f.box = API_Box{std::min(o.pos.x, o.pos.x + a), std::min(o.pos.y, o.pos.y + b), std::max(o.pos.x, o.pos.x + a),
                    std::max(o.pos.y, o.pos.y + b)};
    if (e.memo().hasIdText) f.id = GS::FromUtf16(e.memo().idText, CC_UTF8);
    if (const Param* name = FindPartParam(e, part, "name"); name != nullptr && name->IsText() && !name->IsArray())
      f.name = GS::FromUtf16(std::u16string(name->rec.value.uStr), CC_UTF8);
    f.printOrder = PartParamValue(e, part, "print_order", 0);
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<PrintFrame> TopLevelFrames(const std::vector<PrintFrame>& frames) {
  std::vector<PrintFrame> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    bool nested = false;
    // Of frames with equal boxes the first stays. With two equal boxes, frame 1 is nested because
    // j = 0 is less than i, while frame 0 is not, since j = 1 is later and frame 1 also lies
    // inside frame 0.
    for (std::size_t j = 0; j < frames.size() && !nested; ++j)
      nested = j != i && Inside(frames[i].box, frames[j].box) && (j < i || !Inside(frames[j].box, frames[i].box));
    if (!nested) out.push_back(frames[i]);
  }
  return out;
}

}  // namespace SpHost
