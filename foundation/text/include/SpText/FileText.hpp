// Reading whole files with encoding detection, copying files and UTF-8 paths.
//
// Buffers handed out are C-heap blocks that the caller frees. A path is never cut
// to fit a buffer: a path that does not fit is an error, not a different path.
#pragma once
#include <cstddef>
#include <cstdio>

// The whole file plus a zero byte after it; length receives the bytes read. Null when
// the file cannot be opened or read. utf8Path: the path is UTF-8 (else code 0).
char* ReadFileBytes(bool utf8Path, const char* path, std::size_t* length);

// DecodeTextBuffer of the whole file, or null.
char* ReadTextFile(bool utf8Path, const char* path, bool sniff);

// A new C-heap text in code 0 with LF line ends. A byte-order mark (EF BB BF, FE FF,
// FF FE) decides the encoding; without one and with sniff, an XML encoding="utf-8"
// declaration within the first 100 bytes marks the text as UTF-8. Null when out of memory.
char* DecodeTextBuffer(const char* bytes, std::size_t length, bool sniff);

// Result codes of CopyFileData.
constexpr int kCopyOk = 0;
constexpr int kCopySourceFailed = 1;
constexpr int kCopyTargetFailed = 2;  // no partial target is left behind
// The source must be a regular file. The copy is written beside the target and
// renamed over it, so an existing target stays whole when the copy fails; a target
// that is not a regular file, or is the source itself, is refused (2) untouched.
int CopyFileData(const char* source, const char* target, bool utf8Paths);

// Replaces path by the folder of its absolute form, with the trailing separator.
// False (path unchanged) when the absolute folder does not fit into size bytes.
bool PathToFolder(char* path, std::size_t size);

// The C library's access, fopen, remove and rename on UTF-8 paths.
int AccessUtf8(const char* path, int mode);
std::FILE* FOpenUtf8(const char* path, const char* mode);
int RemoveFileUtf8(const char* path);
int RenameFileUtf8(const char* from, const char* to);

// Puts text on the clipboard: with utf8 as Unicode text (format 13), else as plain
// 8-bit text in the default code (format 1). False when the clipboard refuses it.
bool CopyTextToClipboard(const char* text, bool utf8);
