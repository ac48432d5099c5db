// The running scenario's state and the helpers its actions share. Internal to sp_app.
//
// Actions report a wrong line by throwing ScenarioFault with the reason; the runner
// adds the source, the line and the action's name.
#pragma once
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SpApp/ScenarioRunner.hpp"

namespace spapp {

class ScenarioFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScenarioContext {
  ScenarioContext(SpHost::Host& h, const ScenarioOptions& o) : host(h), options(o) {}

  SpHost::Host& host;
  const ScenarioOptions& options;
  std::unique_ptr<AddOnSession> session;
  Int16 story = 0;
  std::map<std::string, API_Guid> names;  // as=<name>
  API_Guid lastWall{};
  std::vector<std::string>* log = nullptr;
  // Dump files this run has written: the first dump into one replaces what an
  // earlier run left there, later ones append.
  std::set<std::string> dumped;
};

// --- reading a line -----------------------------------------------------------
// Scenario numbers are lengths in metres, angles in degrees and text sizes in
// millimetres: none is sensibly beyond a million, and the bound keeps the work they
// decide downstream (arcs drawn by chords, bodies, pictures) finite and short.
constexpr double kLargestNumber = 1e6;
// A finite decimal number within kLargestNumber either way.
double Number(const std::string& word, const char* what);
// A story index: a whole number within the host's 16-bit story numbers.
Int16 StoryNumber(const std::string& word);
Int32 Integer(const std::string& word, const char* what);
// The option's number, or fallback when the line does not give it.
double OptionNumber(const ScenarioLine& line, const char* key, double fallback);
std::string Option(const ScenarioLine& line, const char* key, const std::string& fallback);
// Exactly n positional words (or at least n when atLeast).
void NeedArgs(const ScenarioLine& line, size_t n, bool atLeast = false);
// Refuses options the action does not know (a misspelt option must not pass silently).
void KnownOptions(const ScenarioLine& line, const std::vector<const char*>& keys);
// Pairs of numbers from args[from..] as points; at least `min` points.
std::vector<API_Coord> Points(const ScenarioLine& line, size_t from, size_t min);
// A UTF-8 word of a scenario as UTF-16 (a malformed sequence as U+FFFD).
std::u16string Utf16(const std::string& utf8);
// The GUID of a name given with as=.
// An element by the name given with as=, or by a point of the plan: "@x,y" names
// the topmost element of the current story whose plan look holds the point,
// "@x,y,z" the topmost of those whose box reaches height z.
API_Guid Named(const ScenarioContext& ctx, const std::string& name);
API_Guid PickedAt(const ScenarioContext& ctx, const API_Coord& point, const double* z = nullptr);
void Remember(ScenarioContext& ctx, const ScenarioLine& line, const API_Guid& guid);

// --- files ----------------------------------------------------------------------
// The path of a file named by a scenario in the folder `base`: relative, without
// "..", and not leading out of the folder through a symbolic link.
std::string PathIn(const std::string& base, const std::string& name);
// A file is written only into a folder that exists: the folder is named when it is
// missing, rather than the write failing with a bare code.
void NeedFolderOf(const std::string& path);

// --- the actions, by area -----------------------------------------------------
// Each returns true when it knew the verb.
bool RunModelAction(ScenarioContext& ctx, const ScenarioLine& line);
bool RunDialogAction(ScenarioContext& ctx, const ScenarioLine& line);
bool RunKeyAction(ScenarioContext& ctx, const ScenarioLine& line);
// The user's edits of what is drawn (ScenarioEdits.cpp).
bool RunEditAction(ScenarioContext& ctx, const ScenarioLine& line);
// The drawing scale and the drawings of the print frames (ScenarioDrawings.cpp).
bool RunDrawingAction(ScenarioContext& ctx, const ScenarioLine& line);
// ": open palettes \"<title>\", ..." or empty when none is open.
std::string OpenPalettesText();

}  // namespace spapp
