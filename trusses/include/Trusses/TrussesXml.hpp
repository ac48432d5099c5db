// CFrameTrussesXml: the truss settings file "SparvikTrusses.xml" of the data folders
// with the user's change file merged over it. Its sections lie below the root, all
// under "truss": "settings/newplacementlines" and "settings/newtruss" (element
// descriptions applied to new objects), "settings/defaults" (the truss page's pens
// and line types) and the truss drawings' sections.
//
// Guarantees:
//   - one file object for the module, made and loaded on first use and kept with the
//     program's state (Core/Program.hpp) until the module is unloaded;
//   - a file that does not parse reads as empty (every section absent) and its error
//     (file, line and column) is logged once until a load succeeds again; while the
//     error stands every Load reads the file again, so a mended file is taken at once;
//   - otherwise the file is read again only when it changed on disk (its time is
//     looked at no more than once a second) or when forced.
#pragma once
#include <string>

#include "Core/XmlBase.hpp"

class CFrameServices;

constexpr const char* kTrussesFileName = "SparvikTrusses.xml";

class CFrameTrussesXml {
 public:
  explicit CFrameTrussesXml(const CFrameServices& services) : file_(services) {}
  // The module's file object, loaded (forced) on first use.
  static CFrameTrussesXml& Get(const CFrameServices& services);
  // False when nothing had to be read again; true after a load attempt.
  bool Load(const CFrameServices& services, bool force);
  // The node at the path below the root ("truss/settings/newtruss"), or the empty node.
  XMLItem Node(const char* path) const;
  const CFrameXmlBase& File() const { return file_; }
  bool HasError() const { return errorPending_; }

  // Forgets the module's file object (tests start afresh).
  static void ResetForTest();

 private:
  CFrameXmlBase file_;
  bool loaded_ = false;
  bool errorPending_ = false;
  bool errorLogged_ = false;
};
