/*
 * Reads and writes the parts of a FROD block: a 16-byte header, and for each operation a head, its
 * targets and its record. Counts and sizes are held against the bytes left before memory is sized
 * by them, and a misfit throws with its value and offset. LoadOpRecord tells master from partner
 * data by size alone, upgrading older tenon records on the way, and StampOpRecord marks a record
 * with today's format before it is written.
 */
#include "Plank/OpBlock.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Plank/JointParams.hpp"

namespace {

// The smallest stored operation and target: a head or a target, 24 bytes each.
constexpr Int64 kMinItemSize = 24;

[[noreturn]] void Refuse(const char* field, Int64 value, UInt32 offset, UInt32 left) {
  throw std::runtime_error("FROD block: " + std::string(field) + " " + std::to_string(value) + " at offset " +
                           std::to_string(offset) + " does not fit the " + std::to_string(left) + " bytes left");
}

// A count read at `offset` of items of at least kMinItemSize bytes each, and at
// most `most` of them.
void CheckCount(const char* field, Int32 count, UInt32 offset, UInt32 left, Int32 most) {
  // Dividing the bytes left avoids a product that could overflow. With 100 bytes left, 100 / 24
  // gives 4: a count of 4 passes and 5 is refused.
  if (count < 0 || Int64(count) > Int64(left) / kMinItemSize) Refuse(field, count, offset, left);
  if (count > most)
    throw std::runtime_error("FROD block: " + std::string(field) + " " + std::to_string(count) + " at offset " +
                             std::to_string(offset) + " is above the most a block may hold, " +
                             std::to_string(most));
}

// A tenon's record in any size from the older one up: the older record's
// parameters and end flag moved to their places today (a dovetail's or a balk
// wedge's width taken from its border side), a newer or larger one read as far as
// today's record goes. False for sizes below the older record's (none: 0).
bool ReadTenonRecord(CMemReader& reader, UInt32 d, OpBytes& record) {
  using namespace oprec;
  // Nothing has been read yet at this point, so LoadOpRecord can still try the same bytes as a
  // partner's record.
  if (d < kOlderTenonSize) return false;
  // Whatever a shorter record does not fill stays zero.
  record.assign(288, 0);
  constexpr std::size_t kWidthFlag = kTenonParams + offsetof(CFrameJointParams, tenonusewidth);
  if (d == kOlderTenonSize) {
    OpBytes older(kOlderTenonSize);
    reader.Read(older.data(), kOlderTenonSize);
    // The older record starts directly with the parameters and has its end flag in the byte after
    // them; today's has the parameters at kTenonParams.
    std::copy(older.begin(), older.begin() + kOlderTenonParams, record.begin() + kTenonParams);
    record[kTenonEndFlag] = older[kOlderTenonParams];
    const Int32 type = GetAt<Int32>(older, offsetof(CFrameJointParams, type));
    if (type == kJointDovetail || type == kJointBalkWedge) {
      record[kWidthFlag] = 1;
      SetAt(record, kTenonParams + offsetof(CFrameJointParams, bottomwidth),
            GetAt<double>(older, offsetof(CFrameJointParams, borderside)));
    }
    return true;
  }
  reader.Read(record.data(), std::min<UInt32>(d, 288));
  // Format 0 marks a record not yet stamped: its width flag is taken from the height flag.
  // StampTenonRecord sets 1, so a saved record keeps its own width flag from then on.
  if (record[kTenonFormat] == 0)
    record[kWidthFlag] = record[kTenonParams + offsetof(CFrameJointParams, tenonuseheight)];
  return true;
}

void StampTenonRecord(OpBytes& record) {
  record[oprec::kTenonFormat] = 1;
  SetAt<Int32>(record, oprec::kTenonSize, Int32(sizeof(CFrameJointParams)));
}

void StampLapRecord(OpBytes& record) {
  record[oprec::kLapFormat] = 0;
  SetAt<Int32>(record, oprec::kLapSize, 56);
}

// Every kind of operation.
constexpr SFrameOpKind kKinds[] = {
#define SP_OP_KIND(code, Name, Class, name, masterSize, partnerSize, barePartner, reader, stamp, installer) \
  {kOp##Name, #Class, name, masterSize, partnerSize, barePartner, reader, stamp},
#include "Plank/OpKinds.def"
#undef SP_OP_KIND
};

}  // namespace

// The table is built from the same OpKinds.def as CreateInstance, so a kind added there is known
// to both. An unknown type gives null here, where CreateInstance throws.
const SFrameOpKind* FindOpKind(Int32 type) {
  for (const SFrameOpKind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// At most one of the two is filled: `record` for a master, `end` for a partner, neither for a bare
// partner. A size that fits none of these throws.
void LoadOpRecord(const SFrameOpKind& kind, CMemReader& reader, UInt32 d, OpBytes& record, OpBytes& end) {
  record.clear();
  end.clear();
  if (kind.readOther != nullptr) {
    // A kind with its own reader is not compared with masterSize; when the reader declines, the
    // partner sizes below are tried.
    if (kind.readOther(reader, d, record)) return;
  } else if (d == kind.masterSize) {
    record.resize(d);
    return reader.Read(record.data(), d);
  }
  if (kind.partnerSize != 0 && d == kind.partnerSize) {
    end.resize(d);
    return reader.Read(end.data(), d);
  }
  if (d == 0 && kind.barePartner) return;  // a partner without a record
  throw std::runtime_error(std::string(kind.className) + "::LoadOpData");
}

// Partners have an empty record and are left unstamped.
void StampOpRecord(Int32 type, OpBytes& record) {
  if (record.empty()) return;
  const SFrameOpKind* kind = FindOpKind(type);
  if (kind != nullptr && kind->stamp != nullptr) kind->stamp(record);
}

SFrameOpBlockHeader ReadOpBlockHeader(CMemReader& reader) {
  reader.Skip(4);
  SFrameOpBlockHeader h;
  h.opCounter = reader.ReadValue<Int32>();
  const UInt32 at = reader.GetPosition();
  h.count = reader.ReadValue<Int32>();
  h.mcCounter = reader.ReadValue<Int32>();
  // Checked after the machining counter is read, so that the bytes left are those of the
  // operations alone, while `at` still points to the count itself.
  CheckCount("operation count", h.count, at, reader.GetRemaining(), kOpBlockMaxOps);
  return h;
}

SFrameOpHead ReadOpHead(CMemReader& reader) {
  const UInt32 at = reader.GetPosition();
  SFrameOpHead h;
  h.type = reader.ReadValue<Int32>();
  h.id = reader.ReadValue<Int32>();
  h.targetCount = reader.ReadValue<Int32>();
  h.dataSize = reader.ReadValue<Int32>();
  reader.Read(h.reserved, sizeof h.reserved);
  const UInt32 left = reader.GetRemaining();
  // Type and id take the first 8 bytes of the head, so the target count lies at `at` + 8 and the
  // record size at `at` + 12.
  CheckCount("target count", h.targetCount, at + 8, left, kOpMaxTargets);
  if (h.dataSize < 0 || UInt32(h.dataSize) > left) Refuse("record size", h.dataSize, at + 12, left);
  return h;
}

// The count is checked again here because the resize relies on it, whoever passes it in.
void ReadOpTargets(CMemReader& reader, Int32 count, std::vector<CFrameOpTarget>& targets) {
  CheckCount("target count", count, reader.GetPosition(), reader.GetRemaining(), kOpMaxTargets);
  targets.resize(std::size_t(count));
  for (CFrameOpTarget& t : targets) reader.Read(&t, sizeof t);
}

// Meant for after the last operation: bytes still unread then mean that the block and its count
// disagree.
void RefuseBytesAfterOps(const CMemReader& reader, Int32 count) {
  if (reader.GetRemaining() == 0) return;
  throw std::runtime_error("FROD block: " + std::to_string(reader.GetRemaining()) + " bytes at offset " +
                           std::to_string(reader.GetPosition()) + " after its " + std::to_string(count) +
                           " operations");
}

void WriteOpBlockHeader(CMemWriter& writer, const SFrameOpBlockHeader& header) {
  // Fills the 4 bytes that ReadOpBlockHeader skips.
  writer.WriteValue(Int32(0));
  writer.WriteValue(header.opCounter);
  writer.WriteValue(header.count);
  writer.WriteValue(header.mcCounter);
}

void WriteOpHead(CMemWriter& writer, const SFrameOpHead& head) {
  writer.WriteValue(head.type);
  writer.WriteValue(head.id);
  writer.WriteValue(head.targetCount);
  writer.WriteValue(head.dataSize);
  writer.Write(head.reserved, sizeof head.reserved);
}

void WriteOpTargets(CMemWriter& writer, const std::vector<CFrameOpTarget>& targets) {
  for (const CFrameOpTarget& t : targets) {
    writer.WriteValue(t.plank);
    writer.WriteValue(t.id);
    // The target's last field is not kept: it is stored as 0, the value AddTarget also starts it
    // with.
    writer.WriteValue(Int32(0));
  }
}
