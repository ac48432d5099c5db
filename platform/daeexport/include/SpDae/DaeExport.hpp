// The stand-in of the host's DAE export add-on. Installed on a host, it attaches as
// an add-on of its own and registers the module command 'SAVE' (developer id
// 0x47732F64, local id 0x6678960C, version 1). The command takes two text
// parameters, "path" (the DAE file) and "textureDir" (the texture folder, made when
// missing), and writes the host's 3D model as read through Host3DGetComponent: one
// geometry per body in model coordinates (the bodies of elements on hidden layers
// left out), every drawn face triangulated (a face of n corners in all its contours
// and h holes gives n + 2h - 2 triangles), one material per element kind, timber
// name and own colour, named by what it is. The file is written beside the target and renamed
// over it: a failed export leaves an earlier file as it was.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "SpHost/Host.hpp"

namespace SpDae {

constexpr UInt32 kDeveloperId = 0x47732F64;
constexpr UInt32 kLocalId = 0x6678960C;
constexpr UInt32 kSaveCommand = 0x53415645;  // 'SAVE'
constexpr Int32 kSaveVersion = 1;

// Attaches the exporter to the host and registers its command; the registration's
// answer. One host at a time: installing on another host moves the exporter there.
GSErrCode Install(SpHost::Host& host);

// What the last export wrote (for tests and the host program's log).
struct ExportStats {
  int bodies = 0;
  int triangles = 0;
  int materials = 0;
};
const ExportStats& LastExport();

}  // namespace SpDae
