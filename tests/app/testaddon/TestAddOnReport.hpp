// What the test add-on saw of the host, read back by the tests through the module's
// exported SpTestAddOnReport(). Plain data: the module and the test are built apart.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Types.hpp"

struct TestAddOnReport {
  int identifyCalls = 0;
  int registerMenuCalls = 0;
  int startCalls = 0;
  int releaseCalls = 0;
  bool tokensAgree = true;  // every entry got the token the start entry got
  HostToken startToken = nullptr;

  // Start: one call through the table, one call of a slot the host withholds
  // (HostRedo; the tests clear it in the table they hand over).
  GSErrCode versionResult = -1;
  Int32 hostVersion = 0;
  GSErrCode missingSlotResult = 0;

  // The menu command: how often the host ran it.
  int menuCalls = 0;

  // Project open: an undoable command that creates a wall and then fails.
  GSErrCode createInsideCommand = -1;  // the creation itself succeeded inside the command
  GSErrCode failingCommandResult = 0;  // what ACAPI_CallUndoableCommand answered

  // Its add-on command 'echo' (registered at start): calls, the silent flag of the
  // last one and its parameters as "name=text;" in list order. A parameter named
  // "fail" makes it answer APIERR_CANCEL.
  GSErrCode registerCommandResult = -1;
  int commandCalls = 0;
  bool commandSilent = false;
  char commandParams[2200] = {};

  // Project events in arrival order.
  Int32 events[16] = {};
  int eventCount = 0;
};

extern "C" {
using SpTestAddOnReportFn = TestAddOnReport* (*)();
}
