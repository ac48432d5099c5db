// The palettes' side of renumbering: the renumber command of the element and truss
// palettes (RenumberElementSelection, Palettes/RenumDlg.hpp, behind
// CFrameRenumElems::RenumberSelection), the dialog's stored settings and the
// renumbering lent to the script requests. The engine itself (CFrameRenumElems, ParseIdFormat, FormatId,
// RenumHooks) is in the base services (Core/RenumElems.hpp).
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Core/RenumElems.hpp"
#include "Plank/RenumPlank.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

// Localised strings of the main list.
constexpr Int32 kStrGaveIds = 40;
constexpr Int32 kStrAcSelection = 53;
constexpr Int32 kStrPlankTargets = 58;
constexpr Int32 kStrNothingDone = 68;
constexpr Int32 kStrTrussTargets = 84;
constexpr Int32 kStrElementTargets = 85;

// Lends the renumbering to the script requests (reinforcement planks numbered from
// an ID base, by length), to ID placeholders ([parentid]: the plank a
// reinforcement plank was made from, while the command holds it) and to the
// element palettes' renumber command (RenumSelectionCommand()), with the services
// their texts and dialogs use (they outlive what is installed).
void InstallPlankRenumbering(const CFrameServices& services);

// The tool settings record of a renumbering, 40 bytes under "TBRP", "TBRT" or "TBRE".
struct CFrameRenumSettings {
  std::array<unsigned char, 40> bytes{};
  static constexpr std::size_t kId = 0;  // 32-byte text, terminated within its field
  static constexpr std::size_t kIdWidth = 32;
  static constexpr std::size_t kUnique = 32;
  static constexpr std::size_t kOrder = 33;
  static constexpr std::size_t kReverse = 34;
  // The starting ID as stored, never reading past its field.
  std::string Id() const;
  void SetId(const std::string& id);
};
constexpr Int32 kRenumSettingsVersion = 0;
