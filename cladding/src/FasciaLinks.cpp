// Fascia links and the automatic update (Cladding/FasciaLinks.hpp).
#include "Cladding/FasciaLinks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/FasciaGenerate.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// Keeps the links between roofs and their fascia beams in tagged chunks on the elements, and lays
// the fascias again when a roof changes. A roof carries the update flag, its beam list and its
// fascia ids; a beam carries references to the edges it stands on. Writers read the element's
// store, replace their chunks and write it back. The update first gathers the affected roofs into
// a queue, then lays their types again, offering the old beams for reuse by matching edge
// references and deleting those left over.
constexpr char kTagAuto[4] = {'R', 'E', 'D', 'O'};
constexpr char kTagBeams[4] = {'R', 'E', 'D', 'B'};
constexpr char kTagIds[4] = {'R', 'E', 'D', 'F'};
constexpr char kTagEdges[4] = {'B', 'E', 'D', 'R'};
// Written with each chunk; the readers here go by length and do not compare it.
constexpr Int32 kBlockVersion = 1;
// A beam end this near a roof's outline belongs to it: boards stand just outside the
// eaves and meet at corners beyond them.
constexpr double kOutlineMargin = 0.2;

bool SameGuid(const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writers call this before changing a chunk so that the element's other chunks are still in the
// store when it is written back. With source given, the caller also learns which element the data
// were written for, which is how a copied roof is traced to its original.
void ReadStore(const HostElementRecord& e, kl::CAcadChunkStore& store, API_Guid* source = nullptr) {
  // A copy's data were written for its source: read them whatever element they name.
  const Int32 err = store.ReadFromElem(e.header, false, source);
  if (err != 0) kl::ThrowAcadExceptionGuid(err, e.header.guid, "Reading the element's fascia data");
}

void WriteStore(const HostElementRecord& e, kl::CAcadChunkStore& store) {
  const GSErrCode err = store.WriteToElem(e.header, true);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, e.header.guid, "Writing the element's fascia data");
}

// A missing chunk yields length 0, which the parsers treat as an empty list. Callers parse the
// bytes into vectors before they change the store or let it go.
const unsigned char* Chunk(const kl::CAcadChunkStore& store, const char tag[4], std::size_t& length) {
  const kl::CAcadChunk* header = nullptr;
  const auto* data = static_cast<const unsigned char*>(store.GetChunk(tag, &header));
  length = header != nullptr ? header->length : 0;
  return data;
}

// u64 n and n records of size bytes, checked in 64 bits against the block.
UInt64 CountOf(const unsigned char* data, std::size_t length, std::size_t size) {
  // No block at all means no records; a block too short for its own count is an error.
  if (data == nullptr || length == 0) return 0;
  if (length < 8) throw std::runtime_error("CMemReader eof");
  UInt64 n = 0;
  std::memcpy(&n, data, 8);
  // Dividing avoids the overflow a product could have: 2^60 records of 16 bytes would wrap to 0
  // and pass. With 40 bytes and size 16 the limit is (40 - 8) / 16 = 2, so a count of 3 throws.
  // Surplus bytes after the records are accepted.
  if (n > (UInt64(length) - 8) / size) throw std::runtime_error("CMemReader eof");
  return n;
}

// The roof's plan outline: its first contour, a multi-plane roof's grown by its eaves
// overhang as the host draws it.
std::vector<API_Coord> RoofPlan(const HostElementRecord& roof) {
  std::vector<API_Coord> pts;
  HostElementMemo memo{};
  if (HostElementGetMemo(&roof.header.guid, &memo, HostMemoMask::Polygon) != NoError) {
    kl::DisposeElemMemo(memo);
    kl::ThrowAcadExceptionGuid(-7003, roof.header.guid, "Creating roof polygon failed.");
  }
  // pends[1] is read below, so the handle must hold at least two entries.
  if (memo.coords != nullptr && memo.pends != nullptr &&
      std::size_t(BMGetHandleSize(memo.pends)) / sizeof(Int32) >= 2) {
    const std::size_t nCoords = std::size_t(BMGetHandleSize(memo.coords)) / sizeof(API_Coord);
    const auto* coords = reinterpret_cast<const API_Coord*>(*memo.coords);
    const Int32 end = reinterpret_cast<const Int32*>(*memo.pends)[1];
    // Host coordinates start at index 1, and the contour's last point repeats its first, so it is
    // left out: a rectangle with pends[1] = 5 gives points 1 to 4. The second test keeps the index
    // inside the handle.
    for (Int32 i = 1; i < end && std::size_t(i) < nCoords; ++i) pts.push_back(coords[i]);
  }
  kl::DisposeElemMemo(memo);
  if (pts.size() < 3) kl::ThrowAcadExceptionGuid(-7003, roof.header.guid, "Creating roof polygon failed.");
  const double d = roof.roof.roofClass == 1 ? roof.roof.eavesOverhang : 0.0;
  if (d != 0.0) {
    // Twice the signed area; its sign tells the direction of the contour and with it which side is
    // outside.
    double area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
      area += pts[i].x * pts[(i + 1) % pts.size()].y - pts[(i + 1) % pts.size()].x * pts[i].y;
    const double out = area >= 0 ? d : -d;  // outward is to the right of a counter-clockwise edge
    // The result goes into a separate vector because each corner is computed from its neighbours'
    // original positions.
    std::vector<API_Coord> grown(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const API_Coord& p = pts[(i + pts.size() - 1) % pts.size()];
      const API_Coord& q = pts[i];
      const API_Coord& r = pts[(i + 1) % pts.size()];
      const double l1 = std::hypot(q.x - p.x, q.y - p.y), l2 = std::hypot(r.x - q.x, r.y - q.y);
      // A repeated point gives an edge without direction, so the corner stays where it is.
      if (l1 < 1e-12 || l2 < 1e-12) {
        grown[i] = q;
        continue;
      }
      const API_Coord n1{(q.y - p.y) / l1, -(q.x - p.x) / l1}, n2{(r.y - q.y) / l2, -(r.x - q.x) / l2};
      const double det = n1.x * n2.y - n1.y * n2.x;
      // Edges in one line have no single intersection; the point just moves out along the normal.
      if (std::fabs(det) < 1e-12) {
        grown[i] = {q.x + n1.x * out, q.y + n1.y * out};
        continue;
      }
      // Both edges are shifted outwards and intersected by Cramer's rule. For (0,0), (10,0),
      // (10,10) and out = 0.5, n1 is (0,-1), n2 is (1,0), b1 = 0.5, b2 = 10.5 and det = 1, which
      // puts the corner at (10.5,-0.5).
      const double b1 = q.x * n1.x + q.y * n1.y + out, b2 = q.x * n2.x + q.y * n2.y + out;
      grown[i] = {(b1 * n2.y - b2 * n1.y) / det, (n1.x * b2 - n2.x * b1) / det};
    }
    pts = grown;
  }
  return pts;
}

// Combines an even-odd crossing test with the distance to each side. On a square from 0 to 10, the
// point (10.15,5) is outside but 0.15 from a side and counts; (10.15,10.15) is about 0.21 from the
// corner and does not.
bool InOrNear(const std::vector<API_Coord>& poly, const API_Coord& p) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const API_Coord& a = poly[i];
    const API_Coord& b = poly[j];
    // The first condition holds only if the side's ends differ in y, so the division never meets a
    // zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // The clamp measures to the side itself, not to its endless line; a side of zero length is
    // treated as its point a.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t)) <= kOutlineMargin) return true;
  }
  return inside;
}

// Whether the element still exists (deleted or unknown: false); any other host error
// throws, so that a failed read never passes for a missing element.
bool Exists(const API_Guid& guid, HostElementRecord& rec) {
  // Clears whatever the caller's record held, so that the lookup goes by the guid alone.
  rec = HostElementRecord{};
  rec.header.guid = guid;
  const GSErrCode err = ACAPI_Element_Get(&rec, 0);
  if (err == APIERR_DELETED || err == APIERR_BADID) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "Reading a fascia beam");
  return true;
}

}  // namespace

// --- bytes ----------------------------------------------------------------------------

std::vector<unsigned char> BuildGuidListBlock(const std::vector<API_Guid>& guids) {
  // The count takes 8 bytes and each guid 16, so two guids make 40 bytes and an empty list still
  // makes 8.
  std::vector<unsigned char> out(8 + 16 * guids.size());
  const UInt64 n = guids.size();
  std::memcpy(out.data(), &n, 8);
  for (std::size_t i = 0; i < guids.size(); ++i) std::memcpy(out.data() + 8 + 16 * i, &guids[i], 16);
  return out;
}

// CountOf has checked the count against the length before the vector is sized, so a damaged count
// cannot ask for a huge allocation.
std::vector<API_Guid> ParseGuidListBlock(const unsigned char* data, std::size_t length) {
  const UInt64 n = CountOf(data, length, 16);
  std::vector<API_Guid> out(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], data + 8 + 16 * i, 16);
  return out;
}

// One id per line with a closing zero byte; an empty list becomes that single byte. An id must not
// contain a line break, or it would be read back as two.
std::vector<unsigned char> BuildFasciaIdsBlock(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += id + "\n";
  std::vector<unsigned char> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

std::vector<std::string> ParseFasciaIdsBlock(const unsigned char* data, std::size_t length) {
  std::vector<std::string> ids;
  if (data == nullptr) return ids;
  // The text ends at the first zero byte, or at the chunk's length if there is none.
  const auto* end = static_cast<const unsigned char*>(std::memchr(data, 0, length));
  const std::string text(reinterpret_cast<const char*>(data), end != nullptr ? std::size_t(end - data) : length);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string id = text.substr(at, nl - at);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '\r')) id.pop_back();
    // Blank lines vanish and trailing blanks were trimmed above: "A ", an empty line and "B" give
    // the two ids "A" and "B".
    if (!id.empty()) ids.push_back(id);
    at = nl + 1;
  }
  return ids;
}

std::vector<unsigned char> BuildEdgeRefsBlock(const std::vector<SEdgeRef>& refs) {
  std::vector<unsigned char> out(8 + kEdgeRefSize * refs.size());
  const UInt64 n = refs.size();
  std::memcpy(out.data(), &n, 8);
  for (std::size_t i = 0; i < refs.size(); ++i) refs[i].ToBytes(out.data() + 8 + kEdgeRefSize * i);
  return out;
}

// Same layout as the guid list, with kEdgeRefSize as the record length; both functions must use
// the same constant.
std::vector<SEdgeRef> ParseEdgeRefsBlock(const unsigned char* data, std::size_t length) {
  const UInt64 n = CountOf(data, length, kEdgeRefSize);
  std::vector<SEdgeRef> out;
  out.reserve(static_cast<std::size_t>(n));
  for (UInt64 i = 0; i < n; ++i) out.push_back(SEdgeRef::FromBytes(data + 8 + kEdgeRefSize * i));
  return out;
}

// --- blocks on elements ---------------------------------------------------------------

bool ReadAutoUpdateFlag(const HostElementRecord& roof) {
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagAuto, length);
  // A roof without the chunk, or with one too short for the value, counts as not following its
  // changes.
  if (data == nullptr || length < 8) return false;
  UInt64 v = 0;
  std::memcpy(&v, data, 8);
  return v != 0;
}

// Switching off stores 0 rather than removing the chunk. The next reported change of such a roof
// makes ApplyFasciaChanges drop its beam list and leave the beams standing.
void WriteAutoUpdateFlag(const HostElementRecord& roof, bool on) {
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  const UInt64 v = on ? 1 : 0;
  store.SetChunk(kTagAuto, 8, kBlockVersion, &v);
  WriteStore(roof, store);
  // The host reports the roof's later changes to the add-on from now on.
  kl::AttachObserver(roof.header.guid);
}

// The list may name beams that were deleted since; its users check each guid with Exists before
// acting on it.
std::vector<API_Guid> ReadRoofBeamList(const HostElementRecord& roof) {
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagBeams, length);
  return ParseGuidListBlock(data, length);
}

std::vector<std::string> ReadRoofFasciaIds(const HostElementRecord& roof) {
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagIds, length);
  return ParseFasciaIdsBlock(data, length);
}

std::vector<SEdgeRef> ReadBeamEdgeRefs(const HostElementRecord& beam) {
  kl::CAcadChunkStore store;
  ReadStore(beam, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagEdges, length);
  return ParseEdgeRefsBlock(data, length);
}

// Drops the beam list but keeps the fascia ids and the update flag. Without a list the roof is not
// written at all, and the result says whether there was one.
bool RemoveRoofBeamList(const HostElementRecord& roof) {
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  if (store.GetChunk(kTagBeams, nullptr) == nullptr) return false;
  store.SetChunk(kTagBeams, 0, kBlockVersion, nullptr);
  WriteStore(roof, store);
  return true;
}

// An edge can carry references to several roofs; the beam takes over those whose plan outline
// holds or nearly holds one of its ends. References already on the beam are kept, even if its ends
// no longer lie there.
void LinkBeamToEdge(const SRoofEdge& edge, const HostElementRecord& beam) {
  kl::CAcadChunkStore store;
  ReadStore(beam, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagEdges, length);
  std::vector<SEdgeRef> records = ParseEdgeRefsBlock(data, length);
  for (const SEdgeRef& ref : edge.refs) {
    if (std::any_of(records.begin(), records.end(), [&ref](const SEdgeRef& r) { return r.Matches(ref); })) continue;
    HostElementRecord roof{};
    roof.header.guid = ref.roof;
    // The beam is written after the loop, so a roof that cannot be read leaves its stored
    // references unchanged.
    if (const GSErrCode err = ACAPI_Element_Get(&roof, 0); err != NoError)
      kl::ThrowAcadExceptionGuid(err, ref.roof, "Reading the roof of a fascia edge");
    const std::vector<API_Coord> plan = RoofPlan(roof);
    if (InOrNear(plan, beam.beam.begC) || InOrNear(plan, beam.beam.endC)) records.push_back(ref);
  }
  const std::vector<unsigned char> block = BuildEdgeRefsBlock(records);
  store.SetChunk(kTagEdges, Int32(block.size()), kBlockVersion, block.data());
  WriteStore(beam, store);
}

// Merges new beams and the fascia id into what the roof already lists, without duplicates. If no
// beam was created, the id is not recorded either, so a later update will not try to lay it.
void RecordRoofFascias(const std::vector<API_Guid>& created, const HostElementRecord& roof, const std::string& id) {
  if (created.empty()) return;
  kl::CAcadChunkStore store;
  ReadStore(roof, store);
  std::size_t length = 0;
  const unsigned char* data = Chunk(store, kTagBeams, length);
  std::vector<API_Guid> beams = ParseGuidListBlock(data, length);
  for (const API_Guid& g : created)
    if (std::none_of(beams.begin(), beams.end(), [&g](const API_Guid& b) { return SameGuid(b, g); }))
      beams.push_back(g);
  data = Chunk(store, kTagIds, length);
  std::vector<std::string> ids = ParseFasciaIdsBlock(data, length);
  // New ids go to the end, and Reapply lays the types in this stored order.
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  const std::vector<unsigned char> idBlock = BuildFasciaIdsBlock(ids);
  store.SetChunk(kTagIds, Int32(idBlock.size()), kBlockVersion, idBlock.data());
  const std::vector<unsigned char> beamBlock = BuildGuidListBlock(beams);
  store.SetChunk(kTagBeams, Int32(beamBlock.size()), kBlockVersion, beamBlock.data());
  // Both chunks go out in one write, so the ids and the beam list change together.
  WriteStore(roof, store);
  kl::AttachObserver(roof.header.guid);
}

// Hands out the first listed beam that shares an edge reference with this edge, and removes it
// from the list so that it serves one edge only. Entries that are gone or are no beams stay in the
// list, where DeleteListedBeams passes over them too.
bool FindReusableBeam(std::vector<API_Guid>& reusable, const SRoofEdge& edge, HostElementRecord& beam) {
  for (std::size_t i = 0; i < reusable.size(); ++i) {
    HostElementRecord rec{};
    if (!Exists(reusable[i], rec)) continue;
    if (rec.header.typeID != HostElemType::Beam) continue;
    const std::vector<SEdgeRef> records = ReadBeamEdgeRefs(rec);
    const bool match = std::any_of(edge.refs.begin(), edge.refs.end(), [&records](const SEdgeRef& ref) {
      return std::any_of(records.begin(), records.end(), [&ref](const SEdgeRef& r) { return r.Matches(ref); });
    });
    if (!match) continue;
    reusable.erase(reusable.begin() + std::ptrdiff_t(i));
    beam = rec;
    return true;
  }
  return false;
}

void DeleteListedBeams(const CFrameCmdContext& ctx, const std::vector<API_Guid>& guids) {
  for (const API_Guid& g : guids) {
    HostElementRecord rec{};
    if (!Exists(g, rec) || rec.header.typeID != HostElemType::Beam) continue;
    ctx.Scope().DeleteElem(g);
  }
}

// Skips elements that are not roofs. As the beam list goes while ids and flag stay, a later change
// of the roof finds nothing to reuse and does not bring the fascias back.
void DeleteRoofFascias(const CFrameCmdContext& ctx, const std::vector<API_Guid>& elements) {
  for (const API_Guid& g : elements) {
    HostElementRecord roof{};
    roof.header.guid = g;
    if (const GSErrCode err = ACAPI_Element_Get(&roof, 0); err != NoError)
      kl::ThrowAcadExceptionGuid(err, g, "DeleteFascias");
    if (roof.header.typeID != HostElemType::Roof) continue;
    const std::vector<API_Guid> beams = ReadRoofBeamList(roof);
    if (beams.empty()) continue;
    DeleteListedBeams(ctx, beams);
    RemoveRoofBeamList(roof);
  }
}

// --- the automatic update -------------------------------------------------------------

namespace {

// One roof waiting for the second pass of ApplyFasciaChanges; for a copied roof, reuse holds the
// source's beams until they are copied.
struct UpdateRecord {
  HostElementRecord roof{};     // the roof now
  HostElementRecord before{};   // the state to compare with (a copy: its source)
  std::vector<API_Guid> reuse;  // "REDB"
  std::vector<std::string> ids;
  Int32 flags = 0;
};

// Copies of the source roof's beams for the copy: each with its edge records given
// the copy's roof.
std::vector<API_Guid> CopyFasciaBeams(const UpdateRecord& r) {
  std::vector<API_Guid> copies;
  for (const API_Guid& g : r.reuse) {
    HostElementRecord beam{};
    if (!Exists(g, beam) || beam.header.typeID != HostElemType::Beam) continue;
    std::vector<SEdgeRef> records = ReadBeamEdgeRefs(beam);
    // The references must name the copied roof, or its edges would not find these beams when they
    // look for ones to reuse.
    for (SEdgeRef& rec : records) rec.roof = r.roof.header.guid;
    HostElementMemo memo{};
    GSErrCode err = HostElementGetMemo(&g, &memo, HostMemoMask::BeamSegments);
    HostElementRecord copy = beam;
    // The host puts the new element's guid into copy, which until then still names the source
    // beam; the store below is written to that new guid.
    if (err == NoError) err = HostElementCreate(&copy, &memo);
    kl::DisposeElemMemo(memo);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, g, "Copying a fascia beam");
    // Starts empty on purpose: the edge references are set as a complete block, so nothing has to
    // be read from the new beam first.
    kl::CAcadChunkStore store;
    const std::vector<unsigned char> block = BuildEdgeRefsBlock(records);
    store.SetChunk(kTagEdges, Int32(block.size()), kBlockVersion, block.data());
    WriteStore(copy, store);
    copies.push_back(copy.header.guid);
  }
  return copies;
}

// The roof's types laid again; the beams left in reuse deleted. False when a type is
// missing (its box shown, nothing changed).
bool Reapply(const CFrameCmdContext& ctx, CFrameFasciaList& list, SFasciaRun& run, const HostElementRecord& roof,
             const std::vector<std::string>& ids, std::vector<API_Guid>& reuse) {
  // Looks up all the types before touching an element, so that one missing id cannot leave a roof
  // half done.
  std::vector<CFasciaPtr> types;
  for (const std::string& id : ids) {
    CFasciaPtr t = list.FindById(id, false);
    if (t == nullptr) {
      kl::ErrorBox("Fascia \"%s\" not found", id.c_str());
      return false;
    }
    types.push_back(t);
  }
  CFramePolyRoofConverter planes;
  if (!planes.Collect()) {
    DeleteListedBeams(ctx, reuse);
    return true;
  }
  // The old list goes before laying; otherwise guids of beams deleted at the end would stay among
  // the newly recorded ones.
  RemoveRoofBeamList(roof);
  std::vector<API_Guid> created;
  for (const CFasciaPtr& t : types) {
    // Read again for each type, so that a type starts from the roof as the one before left it.
    HostElementRecord current{};
    current.header.guid = roof.header.guid;
    if (const GSErrCode err = ACAPI_Element_Get(&current, 0); err != NoError)
      kl::ThrowAcadExceptionGuid(err, roof.header.guid, "Reading a roof");
    if (const GSErrCode err = ApplyFasciaToRoof(ctx, run, planes, t->node, current, created, &reuse); err != NoError)
      kl::ThrowAcadExceptionGuid(err, roof.header.guid, "Laying fascia \"%s\"", t->Id().c_str());
  }
  // Waits until all types are laid, since a later type may still take a beam that an earlier one
  // had no use for.
  DeleteListedBeams(ctx, reuse);
  return true;
}

}  // namespace

// Works in two passes: it first reads every changed roof and queues those that follow, then lays
// fascias. The queue is thus complete before beams are copied or laid for a queued roof.
void ApplyFasciaChanges(const CFrameCmdContext& ctx, CFrameFasciaList& list,
                        const CFrameChangeHandler::ChangeMap& changes, UInt32 editCode) {
  std::vector<UpdateRecord> queue;
  for (const auto& [guid, change] : changes) {
    if (change.elemType != HostElemType::Roof) continue;
    if ((change.flags & kChangeIgnore) != 0) continue;
    HostElementRecord roof{};
    roof.header.guid = guid;
    const GSErrCode readErr = ACAPI_Element_Get(&roof, 0);
    if ((change.flags & kChangeDeleted) != 0) {
      // The deleted roof's data as they were: its beams go with it when it followed.
      if (!change.HasPrevious()) continue;
      const HostElementRecord& was = change.previous;
      // A roof that can still be read is not really gone, so its beams stay.
      if (readErr == NoError) continue;
      try {
        if (!ReadAutoUpdateFlag(was)) continue;
        DeleteListedBeams(ctx, ReadRoofBeamList(was));
      } catch (const kl::CAcadException&) {
        // A deleted element's data may no longer be readable: nothing follows.
      }
      continue;
    }
    if (readErr != NoError) kl::ThrowAcadExceptionGuid(readErr, guid, "Reading a changed roof");
    if (!ReadAutoUpdateFlag(roof)) {
      // With updating off, the roof forgets its beams instead of deleting them; they remain as
      // ordinary beams.
      RemoveRoofBeamList(roof);
      continue;
    }
    UpdateRecord r;
    r.roof = roof;
    r.flags = change.flags;
    if ((change.flags & kChangeNew) != 0) {
      r.ids = ReadRoofFasciaIds(roof);
      if (r.ids.empty()) continue;
      kl::CAcadChunkStore store;
      API_Guid source{};
      ReadStore(roof, store, &source);
      // A new roof whose data name no other element was not copied from one, so there are no beams
      // to take over.
      if (IsNullGuid(source) || SameGuid(source, guid)) continue;
      HostElementRecord src{};
      src.header.guid = source;
      if (ACAPI_Element_Get(&src, 0) != NoError) {
        ctx.LogF(&guid, "Fascias: the roof this one was copied from cannot be read; its fascias were not copied.\n");
        continue;
      }
      r.before = src;
      // The beams come from the source's list, because the chunk copied with the new roof would
      // name the source's beams as its own.
      r.reuse = ReadRoofBeamList(src);
    } else {
      r.reuse = ReadRoofBeamList(roof);
      // Without listed beams the roof has no laid fascia to renew, even if ids are still stored on
      // it.
      if (r.reuse.empty()) continue;
      r.ids = ReadRoofFasciaIds(roof);
      r.before = change.previous;
    }
    queue.push_back(std::move(r));
  }

  SFasciaRun run;
  for (UpdateRecord& r : queue) {
    const bool isNew = (r.flags & kChangeNew) != 0;
    const bool moved = editCode == HostEditCode::Drag || editCode == HostEditCode::Mirror ||
                       editCode == HostEditCode::Rotate;
    const bool general = editCode == HostEditCode::General;
    if (!moved && !general) continue;
    // A copy is handled after a drag, mirror, rotation or general edit, an existing roof after a
    // drag or general edit. With Rotate, a copy therefore goes on while a turned original stops
    // here.
    if (!isNew && !(editCode == HostEditCode::Drag || general)) continue;
    std::vector<API_Guid> reuse = r.reuse;
    if (isNew) {
      // A copy: copies of its source's beams, reused on its own edges; copies that
      // match no edge are deleted with the rest of the reuse list.
      reuse = CopyFasciaBeams(r);
      Reapply(ctx, list, run, r.roof, r.ids, reuse);
    } else {
      Reapply(ctx, list, run, r.roof, r.ids, reuse);
    }
  }
}
