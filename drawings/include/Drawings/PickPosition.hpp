// Placing a drawing child where the user clicks (PickProjPosition): the host's point
// input with the child's box drawn at the cursor, then the caller's command as one
// undo step.
//
// Guarantees:
//   - nothing happens while another palette command runs (the palettes' busy
//     counter is set); the counter is set while the input and the command run and
//     cleared however they end;
//   - a cancelled input runs nothing and answers false;
//   - the command runs as one undoable host command named with the product's undo
//     name; what it throws is reported in the notices after the step and fails it;
//   - a command that answers a failure (neither 0 nor kPickCommandCancelled) has
//     its step undone: nothing of it stays, and the pick answers false.
#pragma once
#include <functional>

class CFrameServices;
class IFrameProjChild;

// The command's answer when the user cancelled inside it.
constexpr int kPickCommandCancelled = 2;

// Asks for the child's position (its box's top-left, the box drawn from the cursor
// as (x, y) to (x + width, y + height)) and runs command(x, y) there; the command
// answers 0 when done, kPickCommandCancelled or another value for its failure. True
// when the command ran and answered 0.
bool PickProjPosition(const CFrameServices& services, const IFrameProjChild& child,
                      const std::function<int(double x, double y)>& command);
