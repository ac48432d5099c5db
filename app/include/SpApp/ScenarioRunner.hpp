// Runs a scenario (docs/scenarios.md) against a stand-in host: creates elements, selects,
// loads an add-on and runs its menu command, answers dialogs and message boxes, clicks,
// acts on palettes, sends project events, opens and saves project files, writes plan
// pictures and checks expectations. The first failing line stops the run; its message
// begins with "<scenario>:<line>: <action>: ".
//
// Files: paths a scenario writes (save, picture) are relative to the output folder;
// an add-on it loads is relative to the input folder (the scenario's own); a project
// it loads is the output folder's file when there is one (a project it saved), else
// the input folder's. Absolute paths and ".." are refused, so a scenario cannot reach
// outside the two folders.
//
// A question the scenario did not answer (a dialog, a message box, a file dialog or
// a click asked for) fails the line that led to it, even when the add-on caught the
// exception the stand-in threw at the question.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "SpApp/AddOnSession.hpp"
#include "SpApp/ScenarioScript.hpp"
#include "SpHost/Host.hpp"

namespace spapp {

struct ScenarioOptions {
  std::string inputDir = ".";
  std::string outputDir = ".";
  std::string addOnPath;  // loaded (trusted, any path) before the first line when not empty
  // Called after each line that ran without failing (a benchmark times the steps).
  std::function<void(const ScenarioLine&)> lineDone;
};

struct ScenarioResult {
  Status status;
  std::vector<std::string> log;  // one line per action done
  // What the scenario left undone that it likely meant to do (answers, clicks and
  // file names queued but never asked for), said at its end; the run still counts.
  std::vector<std::string> notices;
  // The text of the add-on's notices palette as it stood last (before the add-on
  // was released, which closes it); empty when the add-on said nothing.
  std::string addOnNotices;
};

ScenarioResult RunScenario(const ScenarioScript& script, const ScenarioOptions& options, SpHost::Host& host);

// A path named by a scenario inside base; empty with *error set when the name is
// empty, absolute or climbs out with "..".
std::string ScenarioPath(const std::string& base, const std::string& name, std::string* error);

}  // namespace spapp
