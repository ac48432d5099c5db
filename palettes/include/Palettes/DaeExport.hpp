// The hand-off to the rendering program: the host's DAE export add-on writes the
// 3D model (module command 'SAVE' with "path" and "textureDir"), then the
// rendering program is started on the file. Shift only saves (asking where);
// Ctrl asks again where the rendering program is.
//
// Guarantees:
//   - the DAE path is the project's path with the extension of its last path
//     component replaced (a dot in a folder name is no extension);
//   - a path or parameter that does not fit (kDaeMaxPath bytes for the path, the
//     host's 1023 for a parameter) gives the failure message; nothing is ever cut;
//   - the program starts from an argument vector [program, DAE file] in its own
//     folder; no shell parses it, and this process keeps its working folder.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameServices;

// The DAE target path holds at most this many bytes.
constexpr std::size_t kDaeMaxPath = 519;
// The rendering program's executable in its default installation folder.
constexpr const char* kDefaultRendererExe = "C:/Program Files/Lumivar/LVPower.exe";
// The rendering program's information page, opened when the user chooses No.
constexpr const char* kRendererInfoPage = "https://www.lumivar.example/clickngo";
// The host's DAE export add-on.
constexpr UInt32 kDaeDeveloperId = 0x47732F64;
constexpr UInt32 kDaeLocalId = 0x6678960C;
constexpr UInt32 kDaeSaveCommand = 0x53415645;  // 'SAVE'
constexpr Int32 kDaeSaveVersion = 1;

// The path with the extension of its last component replaced by `extension`
// (".dae"), or appended when that component has none.
std::string ReplaceLastExtension(const std::string& path, const char* extension);

// Fills the buffer with the rendering program's path; false when the user cancelled
// or chose the information page. A path that does not fit the buffer answers false.
bool FindRendererExe(const CFrameServices& services, char* buffer, std::size_t size);

// The main palette's rendering button.
void ExportDaeAndRender(const CFrameServices& services);
