// The "FROD" block of a plank, byte by byte, and the records of the operation kinds.
//
// Block: a 16-byte header {0, operation id counter, operation count n, machining id
// counter}, then n operations, each a 24-byte head {type, id, target count t, record
// size d, 8 reserved bytes}, the kind's record (d bytes) and t targets of 24 bytes
// {plank GUID, counterpart id, 0}. All integers are 32-bit little-endian.
//
// Every count and size read from a block is untrusted: n and t are bounded by the
// bytes left / 24 (and by kOpBlockMaxOps, kOpMaxTargets) and d by the bytes left, in
// 64-bit arithmetic, before anything is reserved or read, and negatives are refused; a fault throws std::runtime_error
// naming the field and its offset. Nothing here depends on the host: the loader of
// the container and the fuzz target share it.
#pragma once
#include <cstring>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "SpText/MemStream.hpp"

using OpBytes = std::vector<unsigned char>;

// One partner of an operation: 24 bytes in memory and in the block. `remapped` is
// set in memory when a copy redirected the target and is always stored as 0.
struct CFrameOpTarget {
  API_Guid plank;
  Int32 id;
  Int32 remapped;
};
static_assert(sizeof(CFrameOpTarget) == 24, "stored byte for byte");

// The most operations one block may hold and the most targets one operation may
// name. A plank carries a few dozen operations and a groove operation of a beam a
// target per joist; these bounds lie far above that and keep a damaged block from
// making a command's work on one plank grow without end (every operation is
// re-applied and every target opened when the plank changes). A block above them
// is refused like any other block that does not read.
constexpr Int32 kOpBlockMaxOps = 10000;
constexpr Int32 kOpMaxTargets = 10000;

// Operation kinds (one line each in Plank/OpKinds.def): type code, class
// name, the name listings give it, the size of a master's record and of a
// partner's end record (0: the partner holds none), whether an operation may hold
// no record, the reader of a master's record in other sizes (true when it took the
// record) and the stamp of its format fields (either may be null).
struct SFrameOpKind {
  Int32 type;
  const char* className;
  const char* name;
  UInt32 masterSize;
  UInt32 partnerSize;
  bool barePartner;
  bool (*readOther)(CMemReader& reader, UInt32 d, OpBytes& record);
  void (*stamp)(OpBytes& record);
};
// The type codes by name, as stored: a plain enum, so that a code compares with
// the Int32 read from a block, which may hold a code without a kind.
enum EFrameOpType : Int32 {
#define SP_OP_KIND(code, Name, Class, name, masterSize, partnerSize, barePartner, reader, stamp, installer) kOp##Name = code,
#include "Plank/OpKinds.def"
#undef SP_OP_KIND
};
// Null for a code without a kind.
const SFrameOpKind* FindOpKind(Int32 type);

// Record offsets the framework reads (the appliers define the other bytes, which
// travel unchanged).
namespace oprec {
constexpr std::size_t kCutEndFlag = 0;      // byte: the cut lies at the plank's begin
constexpr std::size_t kCutAutoUpdate = 24;  // byte
constexpr std::size_t kCutNormal = 88;      // 3 doubles along the master's axes
constexpr std::size_t kTenonEndFlag = 0;
constexpr std::size_t kTenonFormat = 1;  // 1 in every record this build writes
constexpr std::size_t kTenonSize = 4;    // int32 280
constexpr std::size_t kTenonParams = 8;  // CFrameJointParams
constexpr std::size_t kLapFormat = 0;
constexpr std::size_t kLapEndSign = 1;   // signed byte: -1 begin, +1 end, 0 along
constexpr std::size_t kLapSize = 4;      // int32 56
constexpr std::size_t kLapSortPos = 8;   // double
constexpr std::size_t kLapCutSide = 16;  // int32
constexpr std::size_t kLapAutoUpdate = 20;
constexpr std::size_t kLapAdjustMode = 21;  // 1: the lap adjusts the plank ends
constexpr std::size_t kLapWidth1 = 48;
constexpr std::size_t kLapWidth2 = 56;
constexpr std::size_t kLapEndEndSign = 0;  // in the partner's end record
constexpr std::size_t kLapEndSortPos = 8;
constexpr std::size_t kSideCutAutoUpdate = 120;
constexpr std::size_t kGroAsymmetric = 3;
constexpr std::size_t kGroAutoUpdate = 6;
constexpr std::size_t kGroLeftOversize = 24;
constexpr std::size_t kGroRightOversize = 80;
// The record of a tenon written before the joint parameters grew: their first 176
// bytes, then the end flag.
constexpr UInt32 kOlderTenonSize = 184;
constexpr UInt32 kOlderTenonParams = 176;
}  // namespace oprec

template <class T>
T GetAt(const OpBytes& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
template <class T>
void SetAt(OpBytes& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Reads a kind's record of d bytes (the reader narrowed to it): a master's record,
// a partner's end record, or none (d = 0 where the kind allows a partner without
// one). Older and other-sized tenon records are converted. Throws
// std::runtime_error "<class>::LoadOpData" for a size the kind does not accept.
void LoadOpRecord(const SFrameOpKind& kind, CMemReader& reader, UInt32 d, OpBytes& record, OpBytes& end);

// Sets the fields a master record is written with: a tenon's format byte 1 and
// parameter size 280, a lap's format byte 0 and settings size 56.
void StampOpRecord(Int32 type, OpBytes& record);

struct SFrameOpBlockHeader {
  Int32 opCounter = 0;
  Int32 count = 0;
  Int32 mcCounter = 0;
};
struct SFrameOpHead {
  Int32 type = 0;
  Int32 id = 0;
  Int32 targetCount = 0;
  Int32 dataSize = 0;
  unsigned char reserved[8] = {};
};

SFrameOpBlockHeader ReadOpBlockHeader(CMemReader& reader);
SFrameOpHead ReadOpHead(CMemReader& reader);
void ReadOpTargets(CMemReader& reader, Int32 count, std::vector<CFrameOpTarget>& targets);
// Throws when bytes are left after the block's `count` operations.
void RefuseBytesAfterOps(const CMemReader& reader, Int32 count);

// Reads a whole block: the header (handed to onHeader, its count already bounded),
// then each operation's head, its record with the reader narrowed to the record's
// d bytes (onOp(head, reader) reads it and answers the target vector to fill; the
// reader then stands right after the record whatever onOp consumed) and its
// targets. The block ends with its last operation: bytes after it (a count lowered
// by damage leaves whole operations there) make the block one that does not read,
// since writing it back would drop them. Throws std::runtime_error on any fault.
template <class OnHeader, class OnOp>
void ReadOpBlock(CMemReader& reader, OnHeader onHeader, OnOp onOp) {
  const SFrameOpBlockHeader header = ReadOpBlockHeader(reader);
  onHeader(header);
  for (Int32 i = 0; i < header.count; ++i) {
    const SFrameOpHead head = ReadOpHead(reader);
    std::vector<CFrameOpTarget>* targets = nullptr;
    {
      CMemReader::SubRecord record(reader, UInt32(head.dataSize));
      targets = &onOp(head, reader);
    }
    ReadOpTargets(reader, head.targetCount, *targets);
  }
  RefuseBytesAfterOps(reader, header.count);
}

void WriteOpBlockHeader(CMemWriter& writer, const SFrameOpBlockHeader& header);
void WriteOpHead(CMemWriter& writer, const SFrameOpHead& head);
// Each target with 0 in its last four bytes.
void WriteOpTargets(CMemWriter& writer, const std::vector<CFrameOpTarget>& targets);
