// Layer offset groups: per layer of a framed element, how far its outline reaches past
// the core (master) layer's at the element's edges (edge list) or at its openings
// (opening list). The user's groups live in "SparvikOffsetsEdge.xml" and
// "SparvikOffsetsOpening.xml" in the user settings folder; the built-in groups follow.
//
// Guarantees:
//   - the file text is byte-exact for one list: one element per line, offsets with six
//     decimals; ids and layer types are cut to 255 characters (never inside a character)
//     and entity-escaped;
//   - groups sort without letter case, equal ids then by bytes, built-in ones last;
//   - a file that exists but does not parse is logged (file, line, column) and never
//     written over; the file is written beside and renamed over;
//   - LoadFromText with the clear flag and ImportFile change the list only after the
//     text parsed.
// Applying a group to an element is the element model's (Elements/LayerOffsetsApply.hpp).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ElemTypes/ElemTemplates.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameServices;

class CFrameCustomLayerOffsets {
 public:
  struct SSide {
    bool is = false;
    double off = 0.0;
  };
  struct SOffsetItem {
    std::string layerType;
    int layerIndex = 0;
    SSide left, right, bottom, top;
    double dist = 0.0;  // corner items only
    XMLItem node;       // corner items only: the element the item was read from
    // True when a side is enabled with an offset above 1e-4 in absolute value.
    bool HasOffset() const;
  };

  class COffsetGroup {
   public:
    std::string id;
    std::vector<SOffsetItem> items;
    bool builtIn = false;

    // One "offsetgroup" element; throws XMLException on a missing attribute or side.
    void ReadXml(const XMLItem& node);
    // The group's file lines (UTF-8).
    void WriteXml(std::string& utf8) const;
    // The items of a corner's "offthis" or "planksthis": "type", "index", "dist", the node.
    void ReadLayerDistances(const XMLItem& node, const char* childName);
    // The item governing layer n of an element whose layers have these type texts in
    // element order and whose master is layer master. The group must have an item.
    static std::size_t FindItemForLayer(const std::vector<std::string>& layerTypes, std::size_t n,
                                        std::size_t master, const COffsetGroup& group);
  };
  using GroupList = std::vector<std::shared_ptr<COffsetGroup>>;

  static constexpr const char* kEdgeFile = "SparvikOffsetsEdge.xml";
  static constexpr const char* kOpeningFile = "SparvikOffsetsOpening.xml";
  // The offsets popup: entry 1 "Own layer offsets...", 2..n+1 the groups, n+2 "Unknown".
  static constexpr int kPopupOwn = 1;

  // The services give the user folder, the built-in groups' names and the popup's
  // texts, and log; they outlive the list.
  CFrameCustomLayerOffsets(const CFrameServices& services, bool openings) : opening(openings), services_(&services) {}
  const CFrameServices& Services() const { return *services_; }

  // The list's file, sorted, then the built-in groups. Never throws.
  void Load();
  void ParseGroups(const XMLItem& node, CFrameImportCounts* counts = nullptr);
  void AddBuiltinGroups();
  // The first group whose id equals id exactly; null, or with required XMLException
  // "Cannot find offset group %s".
  std::shared_ptr<COffsetGroup> FindGroup(const char* id, bool required) const;
  // "<offitems>", every named group that is not built-in, "</offitems>".
  void WriteXml(std::string& utf8) const;
  // False (where in *error) when the text does not parse; the list is unchanged then.
  bool LoadFromText(const char* utf8, bool clear, CFrameImportCounts* counts = nullptr, std::string* error = nullptr);
  bool ImportFile(const char* path, std::string& result);
  // Writes the file beside and renames it over. False with string 14 (or why the file
  // was left) in *error.
  bool Save(std::string* error = nullptr);
  void Sort();
  std::string FilePath() const;
  // True when the list's file exists but did not parse at the last Load.
  bool FileUnparsed() const { return fileUnparsed_; }
  // The popup's entries and the entry of the last group with that id (else "Unknown").
  void PopupEntries(std::vector<std::string>& entries) const;
  int PopupEntryOf(const char* id) const;

  GroupList groups;
  std::shared_ptr<COffsetGroup> selected;
  bool opening = false;

 private:
  const CFrameServices* services_;
  bool fileUnparsed_ = false;
};

// One run of the offsets dialog without an element: the caller's selected group is
// what the dialog reports; OK sorts and writes the list, Cancel rebuilds it from the
// snapshot taken when the dialog opened. The first unnamed group is removed either way.
// dialog stands in for the modal dialog (it sets chosen, answers OK).
bool RunLayerOffsetsDlg(CFrameCustomLayerOffsets& list, std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected,
                        const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& measured,
                        const std::function<bool(CFrameCustomLayerOffsets&,
                                                 std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>&)>& dialog);

// Writes the list as a dialog's OK keeps it (sorted, unnamed groups never written)
// without changing it; a file that did not load is left as it is. False with why.
bool SaveLayerOffsetsAsKept(const CFrameCustomLayerOffsets& list, std::string& error);
// The save a dialog is handed: writes the list as it will be kept; false with why in error.
using LayerOffsetsSave = std::function<bool(std::string& error)>;
using LayerOffsetsDialog = std::function<bool(CFrameCustomLayerOffsets&,
                                              std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>&,
                                              const LayerOffsetsSave&)>;
// The same run with the save handed to the dialog, which calls it when asked to close
// with OK and stays open when it fails; the list is written sorted, without unnamed
// groups, and only then changed. A file that did not load is left as it is (the
// dialog asks the user first).
bool RunLayerOffsetsDlg(CFrameCustomLayerOffsets& list, std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& selected,
                        const std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup>& measured,
                        const LayerOffsetsDialog& dialog);
