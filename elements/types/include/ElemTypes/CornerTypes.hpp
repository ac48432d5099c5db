// The user's own corner types: the list of "corner" elements kept in the user's corner
// file "SparvikCorners.xml" (user settings folder) and in the project (block "FECT",
// the corners whose "local" is "1"), found by id when a custom corner is applied.
//
// Guarantees:
//   - ids are compared byte for byte on their first 255 characters; the list sorts
//     without letter case, equal ids then by bytes (a strict weak order), so one list
//     always writes the same file;
//   - a project corner shadows a file corner of the same id while the project is open;
//     the file keeps its own corner when the list is saved;
//   - a corner file or project text that exists but does not parse is logged (file,
//     line, column) and never written over by Save, which says so;
//   - the file is written beside and renamed over, so a failed write loses nothing;
//   - LoadFromText with the clear flag and ImportFile change the list only after the
//     text parsed;
//   - a corner node handed out stays valid while its holder keeps the shared pointer,
//     also across reloads; replacing a definition replaces the node in the same object.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

class CFrameElemCorners {
 public:
  // One corner type: the "corner" element that defines it, shared by its holders.
  class COwnCorner {
   public:
    XMLItem node;
  };
  using CornerList = std::vector<std::shared_ptr<COwnCorner>>;

  static constexpr std::size_t kIdCompareMax = 255;  // ids compare on this many characters
  static constexpr std::size_t kIdEditMax = 31;      // bytes an edited id may have
  static constexpr const char* kFileName = "SparvikCorners.xml";
  static constexpr const char* kNewCornerText = "<corner id=\"\" sides=\"1\" bottom=\"1\" top=\"1\"></corner>";

  // The services read the file and the project, log, and give the texts of new ids and
  // messages; they outlive the list.
  explicit CFrameElemCorners(const CFrameServices& services) : services_(&services) {}
  const CFrameServices& Services() const { return *services_; }

  // The corner file and the project's local corners (project ones replace file ones of
  // their id), sorted. Never throws: a failure is logged with "Loading corners failed: %s".
  void Load();
  // Adds the "corner" children of node (any element name), replacing a listed corner of
  // the same id in place; without counts a replacement logs a NOTE. A bad one is logged
  // ("Skipped corner:\n%s") and skipped.
  void ParseCorners(const XMLItem& node, CFrameImportCounts* counts = nullptr);
  // The corner with that id (first 255 characters, letter case counts), skipping the
  // corner that holds skip; null, or with required XMLException "Cannot find corner %s".
  // index gets the position found, else 0.
  std::shared_ptr<COwnCorner> FindCorner(const char* id, bool required, const COwnCorner* skip = nullptr,
                                         std::size_t* index = nullptr) const;
  // Writes the file and the project block. False with the message in *error when either
  // could not be written or, with leftFails, was left alone because it did not parse.
  bool Save(std::string* error = nullptr, bool leftFails = true);
  // Adds the corners of a UTF-8 corners text. False (where in *error) when it does not
  // parse; the list is unchanged then, also with the clear flag.
  bool LoadFromText(const char* utf8, bool clear, CFrameImportCounts* counts = nullptr,
                    std::string* error = nullptr);
  // Appends a new corner ("Untitled", or a copy as "<id> - Copy") under the first free id.
  std::shared_ptr<COwnCorner> NewCorner(const COwnCorner* copy = nullptr);
  // Puts edited (when given) into corner when its id is free, not empty and at most 31
  // bytes; else the messages in error and the corner keeps its node.
  bool SetCornerXml(COwnCorner& corner, const XMLItem* edited, std::string& error);
  // Adds the corners of a file; result "Added %d, replaced %d, skipped %d. ..." or why not.
  bool ImportFile(const char* path, std::string& result);
  // "<corners>\n", the chosen corners as formatted XML, "</corners>\n" (UTF-8). With
  // only the file's corners, the file corners the project shadows are written too.
  void WriteCorners(std::string& utf8, bool fileCorners, bool localCorners) const;
  void Sort();
  static std::string GetCornersXmlPath(const CFrameServices& services);
  // Text of a corner's id cut to 255 characters (empty without one).
  static std::string IdOf(const XMLItem& node);
  static bool IsLocal(const XMLItem& node);

  // True once Load ran (the list may still be empty).
  bool IsLoaded() const { return loaded_; }
  // True when the corner file exists but did not parse at the last Load.
  bool FileUnparsed() const { return fileUnparsed_; }

  CornerList corners;

 private:
  const CFrameServices* services_;
  bool loaded_ = false;
  bool fileUnparsed_ = false;     // the corner file exists but did not parse
  bool projectUnparsed_ = false;  // the "FECT" text did not parse, or the project store was unreadable
  CornerList shadowed_;           // file corners that a project corner replaced on loading
};

// The process-wide list over the program's services, kept for the module's lifetime.
CFrameElemCorners& ElemCorners();
// Makes the list the corner code's custom corner lookup (ElemTypes/CornerLookup.hpp).
void InstallCornerTypes();

// One run of the corner dialog over the list: reloaded from what is stored, then the
// dialog edits it in place; OK (dialog true) saves, Cancel puts back exactly the list
// as it was when the dialog opened. dialog stands in for the modal dialog.
bool RunElemCornerDlg(CFrameElemCorners& list, const std::function<bool(CFrameElemCorners&)>& dialog);

// The save a dialog is handed: writes the list; false with why in error.
using ElemCornersSave = std::function<bool(std::string& error)>;
// The same run with the save handed to the dialog, which calls it when asked to close
// with OK and stays open when it fails. A corner file that did not load is left as it
// is (the dialog asks the user first); the project's corners are still written.
bool RunElemCornerDlg(CFrameElemCorners& list,
                      const std::function<bool(CFrameElemCorners&, const ElemCornersSave&)>& dialog);
