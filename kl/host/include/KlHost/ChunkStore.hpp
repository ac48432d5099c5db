// kl::CAcadChunkStore: an ordered list of binary chunks, each under a four-character
// tag with a version, kept in a file, in an element's user data or in the project's
// add-on data, always as the same image.
//
// Image: u32 1, u32 0, the element's GUID (or zeros), the mark "cAcAdEd\0", then each
// chunk whole: its 24-byte header and its data padded to a multiple of 8. Numbers
// are written little-endian with the platform sign 0x5757; readers convert from the
// writer's order named by the sign that travels with the image.
//
// Every length read from outside is untrusted: a chunk is taken only when its header
// and padded data lie inside the image, its padded length is its length rounded up
// to a multiple of 8 and its reserved fields are zero; one bad chunk empties the
// whole store.
#pragma once
#include <string>
#include <vector>

#include "GSRoot/ByteOrder.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace kl {

// The 24-byte chunk header, the same in memory and in the image; data follows it.
struct CAcadChunk {
  char tag[4];         // four 8-bit characters in text order; no zero byte
  UInt32 length;       // data bytes
  UInt32 version;      // chosen by the block's writer
  UInt16 platformSign; // 0x5757
  UInt16 reserved0;    // 0
  UInt32 paddedLength; // (length + 7) & ~7
  UInt32 reserved1;    // 0

  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
};
static_assert(sizeof(CAcadChunk) == 24, "chunk header is 24 bytes");

constexpr UInt32 kChunkImageVersion = 1;
constexpr UInt32 kChunkImageHeaderSize = 32;
constexpr UInt32 kChunkFileMagic = 0xB86372AF;
constexpr UInt32 kChunkFileHeaderSize = 16;
constexpr char kChunkImageMark[8] = {'c', 'A', 'c', 'A', 'd', 'E', 'd', '\0'};

class CAcadChunkStore {
 public:
  CAcadChunkStore() = default;
  ~CAcadChunkStore();
  CAcadChunkStore(const CAcadChunkStore&) = delete;
  CAcadChunkStore& operator=(const CAcadChunkStore&) = delete;

  void Clear();

  // The first chunk with the tag: its data and header, or null and null.
  const void* GetChunk(const void* tag, const CAcadChunk** header = nullptr) const;
  // Sets, replaces (in place when the new length is not larger; else moved to the
  // end) or, with data null, deletes the chunk. The same length, version and bytes
  // change nothing. Throws std::invalid_argument for a negative length and
  // std::bad_alloc when the chunk cannot be allocated.
  void SetChunk(const void* tag, Int32 length, Int32 version, const void* data);

  // A new host handle holding the image (the element's GUID in its header when one
  // is given); null when the store is empty or memory runs out.
  GSHandle BuildImage(const HostElementHeader* element = nullptr) const;
  // Appends the image's chunks (see the head comment); with an element, an image
  // built for another element is ignored unless the element is a hotlinked copy.
  // outGuid receives the image's GUID. Answers -1 when the image is refused (too
  // short, an unknown sign, version or mark, or a bad chunk: the store is left
  // empty), else 0.
  Int32 ParseImage(const void* image, UInt32 size, GS::PlatformSign sign,
                   const HostElementHeader* element = nullptr, API_Guid* outGuid = nullptr);
  // Parses the handle's image and frees the handle (null is allowed); ParseImage's answer.
  Int32 ReadFromHandle(GSHandle handle, GS::PlatformSign sign, const HostElementHeader* element = nullptr,
                       API_Guid* outGuid = nullptr);

  // File form: a 16-byte header {magic, sign, 0, 0, image size} and the image.
  bool ReadFile(const char* path);
  // Writes beside the file and renames over it, so an interrupted write never loses
  // the previous file. An empty store removes the file.
  bool WriteFile(const char* path) const;

  // Element user data and the project's add-on data. ReadFromElem answers 0 with
  // the store empty when the element has no data block, the host's error (store
  // empty) when the block cannot be read, and APIERR_BADDATABASE (store empty) when
  // its image is refused.
  Int32 ReadFromElem(const HostElementHeader& element, bool checkGuid, API_Guid* outGuid = nullptr);
  GSErrCode WriteToElem(const HostElementHeader& element, bool touch);
  GSErrCode ReadFromProject();
  GSErrCode WriteToProject() const;

  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  int GetCount() const { return static_cast<int>(chunks_.size()); }
  const CAcadChunk* GetChunkAt(int index) const;

 private:
  std::vector<CAcadChunk*> chunks_;  // C-heap blocks, owned
  bool modified_ = false;
};

// Converts the GUID's u32 and two u16 from the writer's order; the last 8 bytes stay.
void SwapGuidByteOrder(GS::PlatformSign sign, API_Guid& guid);

// Counted text list: u32 count, u32 total size, 8 zero bytes, then per text a u32
// length and its bytes, zero-padded to a multiple of 8. Without a buffer the size
// needed; with one the bytes written, or 0 when they do not fit into capacity.
UInt32 StringArrayToBuffer(const std::vector<std::string>& texts, void* buffer, UInt32 capacity);
// Fills texts from a list of size bytes; the list's total size, or 0 (texts emptied)
// when the list is malformed. Entries that do not fit become empty texts.
UInt32 StringArrayFromBuffer(std::vector<std::string>& texts, const void* buffer, UInt32 size);

}  // namespace kl
