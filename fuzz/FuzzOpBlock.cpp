// The operations' data block "FROD" of a plank, as the element's user data brings
// it: every count, size and record checked against the bytes, and a block that
// reads whole is written back and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Plank/OpBlock.hpp"

namespace {

struct Op {
  SFrameOpHead head;
  OpBytes record, end;
  std::vector<CFrameOpTarget> targets;
};

struct Block {
  SFrameOpBlockHeader header;
  std::vector<Op> ops;
};

// False when the block cannot be read (the container discards it).
bool Read(const void* data, UInt32 size, Block& block) {
  CMemReader reader(data, size);
  try {
    ReadOpBlock(
        reader, [&](const SFrameOpBlockHeader& h) { block.header = h; },
        [&](const SFrameOpHead& head, CMemReader& record) -> std::vector<CFrameOpTarget>& {
          const SFrameOpKind* kind = FindOpKind(head.type);
          if (kind == nullptr) throw std::runtime_error("bad type");
          block.ops.push_back({head, {}, {}, {}});
          LoadOpRecord(*kind, record, UInt32(head.dataSize), block.ops.back().record, block.ops.back().end);
          return block.ops.back().targets;
        });
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

// Writes the block as the container does, the records stamped with their format.
std::vector<unsigned char> Write(Block& block) {
  CMemWriter writer;
  WriteOpBlockHeader(writer, block.header);
  for (Op& op : block.ops) {
    StampOpRecord(op.head.type, op.record);
    const OpBytes& bytes = !op.record.empty() ? op.record : op.end;
    SFrameOpHead head = op.head;
    head.dataSize = Int32(bytes.size());
    WriteOpHead(writer, head);
    if (!bytes.empty()) writer.Write(bytes.data(), UInt32(bytes.size()));
    WriteOpTargets(writer, op.targets);
  }
  std::unique_ptr<char, void (*)(void*)> data(writer.GetData(), std::free);
  return std::vector<unsigned char>(data.get(), data.get() + writer.GetTotal());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  Block block;
  if (!Read(data, UInt32(size), block)) return 0;
  if (block.header.count != Int32(block.ops.size())) std::abort();
  const std::vector<unsigned char> written = Write(block);
  Block again;
  if (!Read(written.data(), UInt32(written.size()), again) || again.ops.size() != block.ops.size()) std::abort();
  for (std::size_t i = 0; i < block.ops.size(); ++i) {
    const Op& a = block.ops[i];
    const Op& b = again.ops[i];
    if (a.record != b.record || a.end != b.end || a.targets.size() != b.targets.size()) std::abort();
    for (std::size_t t = 0; t < a.targets.size(); ++t)
      if (!(a.targets[t].plank == b.targets[t].plank) || a.targets[t].id != b.targets[t].id) std::abort();
  }
  if (Write(again) != written) std::abort();
  return 0;
}
