// The file commands of the type list dialogs: "Load types..." (read a file, replacing
// the whole list), "Add types..." (read a file into the list, replacing entries of the
// same id) and "Save As..." (write the whole list to a file), for the own composites,
// the edge and opening offset groups and the corner types. Each list remembers the
// path of its last file in a tool settings block of the configuration file.
//
// The commands change only the list in memory and the path block; the dialog's OK
// stores the list and its Cancel restores the snapshot taken when it opened.
//
// Guarantees:
//   - a read command reads and parses the whole file before it touches the list: an
//     unreadable file gives "Error opening file %s for reading.", one that does not
//     parse "Reading xml-file %s failed: Line %d column %d.", and the list stays as
//     it was (the offsets list keeps its built-in groups);
//   - an import counts what it did ("Added %d, replaced %d, skipped %d. ..."); an
//     entry it replaces is counted, not logged as a NOTE;
//   - "Save As..." writes beside the chosen file and renames over it, so a write that
//     fails part-way leaves the old file whole; the user's own file of the list, when
//     it exists but did not load, is never written over;
//   - a stored path ends at byte 259 at the latest; a chosen path longer than that is
//     used but never stored cut (the block keeps the old one); a block path in the
//     system's multibyte code (flag 0) is converted into a separate buffer and dropped
//     when it does not fit, and the block is written back with the flag 1.
// Status texts are in the host's code, ready for the dialog's status line.
#pragma once
#include <cstddef>
#include <string>

#include "ElemTypes/CornerTypes.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/LayerOffsets.hpp"

class CFrameServices;

// The lists with file commands, each with its path block.
enum class ETypeFileList {
  Composites,      // "FECC", 268 bytes with the UTF-8 flag at byte 260
  EdgeOffsets,     // "FEOE", as "FECC"
  OpeningOffsets,  // "FEOO", as "FECC"
  Corners,         // "FECO", 260 bytes, always UTF-8
};

namespace TypeFiles {

constexpr std::size_t kPathBytes = 260;    // path bytes of a block, the terminating zero included
constexpr std::size_t kFlaggedSize = 268;  // "FECC", "FEOE", "FEOO"
constexpr std::size_t kFlagByte = 260;
constexpr std::size_t kCornerSize = 260;   // "FECO"

// Main strings of the commands.
constexpr int kStrReadFailed = 12;   // "Reading xml-file %s failed: Line %d column %d."
constexpr int kStrWriteFailed = 14;  // "Writing file %s failed."
constexpr int kStrSaveAs = 50;       // "Save as"
constexpr int kStrOpenFailed = 65;   // "Error opening file %s for reading."
constexpr int kStrOpenFile = 172;    // "Open File"
constexpr int kStrCounts = 173;      // "Added %d, replaced %d, skipped %d. ..."
constexpr int kStrFilter = 174;      // "XML-files (*.xml)|*.xml|All (*.*)|*.*|"

const char* BlockTag(ETypeFileList list);
std::size_t BlockSize(ETypeFileList list);

// The list's offsets block: the edge list's or the opening list's.
inline ETypeFileList OffsetsList(const CFrameCustomLayerOffsets& list) {
  return list.opening ? ETypeFileList::OpeningOffsets : ETypeFileList::EdgeOffsets;
}

// The path of the block as UTF-8; "" when there is none. One reading serves every
// dialog with a file command: the composite dialog's "FECC", the offsets dialog's
// "FEOE" or "FEOO" (by its list) and the corner dialog's "FECO". A 268-byte block whose flag
// is 0 is converted from the multibyte code (dropped when it does not fit); the next
// StorePath writes the flag 1.
std::string ReadPathBlock(const CFrameServices& services, ETypeFileList list);
// Stores the path (UTF-8). False, the block unchanged, when it has more than 259 bytes.
bool StorePath(const CFrameServices& services, ETypeFileList list, const std::string& utf8Path);

}  // namespace TypeFiles

// What a file command came to.
enum class ETypeFileResult {
  Cancelled,  // the file dialog was cancelled: nothing changed
  Done,       // status holds the import counts, or is empty after a save
  Failed,     // status says why; the list is as it was
};

// Each command reads and stores through the list's own services.
// "Save As...": the save-file dialog ("Save as", the XML filter, "xml", starting at the
// block's path), the path stored, the list's file text written beside and renamed.
ETypeFileResult ExportComposites(const CFrameElemTemplates& store, std::string& status);
ETypeFileResult ExportGroups(const CFrameCustomLayerOffsets& list, std::string& status);
ETypeFileResult ExportCorners(const CFrameElemCorners& list, std::string& status);

// "Load types..." (replaceAll) and "Add types...": the open-file dialog ("Open File",
// the same filter, extension and start path), the path stored, then the import. With
// replaceAll the list is emptied only once the file parsed (the offsets list then gets
// its built-in groups again). The dialog shows its remembered entry again by id.
ETypeFileResult ImportComposites(CFrameElemTemplates& store, bool replaceAll, std::string& status);
ETypeFileResult ImportGroups(CFrameCustomLayerOffsets& list, bool replaceAll, std::string& status);
ETypeFileResult ImportCorners(CFrameElemCorners& list, bool replaceAll, std::string& status);
