// The nailing settings record and the user's list of named nailing presets, kept in
// "SparvikNailings.xml" of the user settings folder.
//
// Guarantees:
//   - SSettings is the 472-byte record stored byte for byte as the "FENA" block; its
//     texts are always terminated in their fields; the id is UTF-8 (an id that is
//     not well-formed UTF-8, from a block written before, is read as the host's
//     default code), targetplanks holds element type ids in the host's default code;
//   - a preset file that exists but does not parse is remembered: Save leaves it as
//     it is and answers false, so the user's presets are never written over with an
//     empty list; Import of such a file answers false with where it fails;
//   - files are written beside the target and renamed over it, so a failed write
//     leaves the old file whole;
//   - ids are kept to 63 bytes, cut on a character boundary, and targetplanks to 255
//     (cut before escaping); the file is UTF-8 and every escape in it is written whole;
//   - ids made by AddNew differ from every listed id also without regard to case;
//   - a preset whose spacing or distance is not finite or is negative is skipped on
//     reading, with the field named in the report;
//   - the list is ordered by id without regard to case, then by bytes, then by list
//     position: a strict weak order however the ids compare;
//   - a path that does not fit is an error, never a cut path naming another file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

struct CFrameSettingsBlock;
class CFrameConfigStore;
class CFrameServices;

class CFrameNailingPresets {
 public:
  static constexpr const char* kFileName = "SparvikNailings.xml";
  static constexpr std::size_t kIdSize = 64;
  static constexpr std::size_t kTargetPlanksSize = 256;

  // The nailing settings: a preset's values, the settings of a nailing run and, byte
  // for byte, the "FENA" block. Lengths in metres; flags 0 or 1 (non-zero counts).
  struct SSettings {
    UInt32 reserved0;
    UInt32 reserved1;
    double spacingedge;           // nail spacing of the edge rows along board edges
    double spacingmid;            // of the middle rows along the planks behind a board
    double spacingline;           // along lines drawn by the user
    double mindistboardedge;      // least distance of an edge row from the board edge
    double maxdistboardedge;      // greatest distance of an edge row from the board edge
    double mindistplankedge;      // clearance of nails from the plank they go into
    double mindistnails;          // least distance between two nails
    double plankspacingcross;     // plank nailed to a crossing plank
    double plankspacingparallel;  // plank nailed to a parallel plank
    char targetplanks[kTargetPlanksSize];  // free text of the preset, terminated
    unsigned char deleteold;      // remove the nails of an earlier run first
    unsigned char doboards;       // nail boards to the planks behind them
    unsigned char doplanks;       // nail the chosen planks to the planks they touch
    unsigned char nofirstlast;    // first and last nail half a spacing further in
    UInt32 padding0;
    double plankxdistbottom;      // row across a plank: distance from the face's lower end
    double plankxdisttop;         // the same at the upper end
    double maxdistboardtoplank;   // greatest gap for a plank to lie behind a board
    double distchecknails;        // depth within which neighbours' nails count
    Int32 forcenail;              // value recorded in every nail line of the run
    Int32 padding1;
    char id[kIdSize];             // the preset's name and key, UTF-8, terminated
    double movecenterright;       // sideways shift of middle rows and plank rows
    double moveboardfulledgein;   // inward shift where a board edge covers a plank fully
    double mindistmc;             // clearance from grooves and drillings

    // The values of a new record (every byte set, padding zero).
    static void SetDefaults(SSettings& settings);
    // The name of the first spacing or distance that is not finite or is negative, in
    // the file's words ("spacingedge", ...); null when all are sound.
    const char* BadDistance() const;
    // Terminates both texts inside their fields (a copied block may carry none).
    void TerminateTexts();
  };

  using Preset = std::shared_ptr<SSettings>;

  // A list that reads and writes the user's file of the services' configuration,
  // with their texts and log; the services outlive the list.
  explicit CFrameNailingPresets(const CFrameServices& services) : services_(services) {}

  // Ordered list of the presets (shared: the dialog may hold one while the list changes).
  std::vector<Preset> presets;

  // Replaces the list with the user's file, sorted by id. A file that exists but does
  // not parse is logged (file, line, column) and remembered.
  void Load();
  // Sorts and writes the list to the user's file. False with the reason in error (the
  // remembered unparsed file, string 14 for a failed write, a path that does not fit).
  bool Save(std::string* error = nullptr);
  // Merges a file into the list; true with the counts text (string 173), false with
  // why the file could not be read or parsed.
  bool Import(const char* utf8Path, std::string& text);
  // Writes the list in its order to a chosen file; false with string 14 in error.
  bool Export(const char* utf8Path, std::string* error = nullptr);
  // Appends a preset with the source's values and a free id ("Untitled1", "Wall - Copy2");
  // null, with the reason in message, when every numbered id up to 9,999 is taken.
  Preset AddNew(const SSettings& source, bool copy, std::string* message = nullptr);
  // The first preset whose id is the given bytes, or null; index receives its place.
  Preset Find(const char* id, std::size_t* index = nullptr) const;
  // By id without case, then by bytes, then by list position.
  void Sort();

  // The file's text of the list in its order (UTF-8, one element per line).
  std::string WriteText() const;
  // Reads a file's UTF-8 text into the list (the rules shared by Load and Import).
  // False, with where in error (string 12 naming fileName), when the text does not parse.
  struct SCounts {
    int added = 0;
    int replaced = 0;
    int skipped = 0;
  };
  bool ReadText(const char* utf8, std::size_t length, SCounts& counts, bool logReplaced, const char* fileName,
                std::string* error);

  // True when the last Load found a file that does not parse.
  bool FileUnparsed() const { return fileUnparsed_; }

 private:
  const CFrameServices& services_;
  bool fileUnparsed_ = false;
};

static_assert(sizeof(CFrameNailingPresets::SSettings) == 472, "the \"FENA\" block is 472 bytes");

// The record's id as UTF-8: its bytes when they are well-formed UTF-8, else read as the
// host's default code (a record written before ids were UTF-8) and converted.
std::string NailingIdUtf8(const CFrameNailingPresets::SSettings& settings);
// Sets the record's id from UTF-8, cut to 63 bytes on a character boundary.
void SetNailingId(CFrameNailingPresets::SSettings& settings, const std::string& utf8);
// Whether two ids are the same without regard to case (any letters, not only ASCII).
bool SameNailingId(const std::string& utf8a, const std::string& utf8b);

// The preset file's path of the preferences' user settings folder. False (path empty)
// when the folder is unknown or the whole path would exceed 259 characters.
bool GetNailingsXmlPath(const CFrameSettingsBlock& block, std::string& path);
// The same into a buffer; false (buffer emptied) when the path does not fit into size.
bool GetNailingsXmlPath(const CFrameSettingsBlock& block, char* buffer, std::size_t size);

// The current nailing settings: the defaults with the stored "FENA" block copied over
// them (at most 472 bytes, texts terminated) and maxdistboardtoplank raised to 0.001.
// Null when sound; else the name of the first bad spacing or distance (the caller
// stops before any change).
const char* ReadNailingSettingsBlock(const CFrameConfigStore& config, CFrameNailingPresets::SSettings& settings);
// The same from a block's bytes (the "FENA" bytes of any length, or none).
const char* ReadNailingSettings(const void* data, std::size_t length, CFrameNailingPresets::SSettings& settings);
// Stores the settings as the "FENA" block (reserved words zeroed).
void WriteNailingSettingsBlock(CFrameConfigStore& config, const CFrameNailingPresets::SSettings& settings);
