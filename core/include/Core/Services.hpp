// CFrameServices: the add-on's long-lived services by reference, the one thing a
// page, a dialog or an installer is handed at its construction instead of reaching
// for the settings object:
//   - Config():        the configuration file, the settings record and the data
//                      files' folders (Core/ConfigStore.hpp);
//   - Texts():         the texts in the chosen language (Core/TextCatalogue.hpp);
//   - Log():           the notices log and the exception reports (Core/LogSink.hpp);
//   - Notifications(): the host's element events and the change handler
//                      (Core/NotificationRouter.hpp);
//   - Kinds():         the add-on's library parts and their indices
//                      (Core/KindRegistry.hpp).
// The services outlive every holder: the module makes them at its load and they go
// at its unload, after the palettes and commands that hold this record.
// A command is handed more: its scope with these (Plank/CmdContext.hpp).
#pragma once
#include <cstdarg>
#include <exception>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameConfigStore;
class CFrameTextCatalogue;
class CFrameLogSink;
class CFrameNotificationRouter;
class CFrameKindRegistry;

class CFrameServices {
 public:
  CFrameServices(CFrameConfigStore& config, const CFrameTextCatalogue& texts, CFrameLogSink& log,
                 CFrameNotificationRouter& notifications, CFrameKindRegistry& kinds)
      : config_(config), texts_(texts), log_(log), notifications_(notifications), kinds_(kinds) {}
  // The same with the drawing plane the user sets (normal x, y, z and constant, and
  // whether it is set): the settings object's, read through DrawingPlane().
  CFrameServices(CFrameConfigStore& config, const CFrameTextCatalogue& texts, CFrameLogSink& log,
                 CFrameNotificationRouter& notifications, CFrameKindRegistry& kinds, const double* drawingPlane,
                 const bool* drawingPlaneSet)
      : CFrameServices(config, texts, log, notifications, kinds) {
    drawingPlane_ = drawingPlane;
    drawingPlaneSet_ = drawingPlaneSet;
  }
  CFrameServices(const CFrameServices&) = delete;
  CFrameServices& operator=(const CFrameServices&) = delete;

  CFrameConfigStore& Config() const { return config_; }
  const CFrameTextCatalogue& Texts() const { return texts_; }
  CFrameLogSink& Log() const { return log_; }
  CFrameNotificationRouter& Notifications() const { return notifications_; }
  CFrameKindRegistry& Kinds() const { return kinds_; }

  // --- the faces every caller uses ---------------------------------------------
  // The catalogue's text of the index (empty when the index has none).
  std::string Str(Int32 index) const;
  // The catalogue's text of the index as a format, filled with the arguments.
  std::string Format(Int32 index, ...) const;
  // A notices line; about the element when a GUID is given. The text is written
  // as it is, never read as a format.
  void Log(const API_Guid* guid, const std::string& text) const;
  void LogF(const API_Guid* guid, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  // The catalogue's text of the index, formatted, as a notices line.
  void LogRes(const API_Guid* guid, Int32 index, ...) const;
  // The exception's report in the notices ("Sparvik exception <type>: <text>", the
  // context after it). Never throws.
  void LogException(const std::exception& e, const char* context = nullptr, ...) const noexcept
      __attribute__((format(printf, 3, 4)));
  // The same shown to the user in an alert. Never throws.
  void AlertException(const std::exception& e, const char* context = nullptr, ...) const noexcept
      __attribute__((format(printf, 3, 4)));
  // The drawing plane the user set (normal x, y, z and constant); null while none is.
  const double* DrawingPlane() const {
    return drawingPlaneSet_ != nullptr && *drawingPlaneSet_ ? drawingPlane_ : nullptr;
  }
  // The manual at the anchor, as the settings object opens it; nothing where the
  // services were made without a help.
  using HelpFn = void (*)(void* owner, const char* anchor);
  void SetHelp(HelpFn help, void* owner) {
    help_ = help;
    helpOwner_ = owner;
  }
  void ShowHelp(const char* anchor) const {
    if (help_ != nullptr) help_(helpOwner_, anchor);
  }

 private:
  CFrameConfigStore& config_;
  const CFrameTextCatalogue& texts_;
  CFrameLogSink& log_;
  CFrameNotificationRouter& notifications_;
  CFrameKindRegistry& kinds_;
  const double* drawingPlane_ = nullptr;
  const bool* drawingPlaneSet_ = nullptr;
  HelpFn help_ = nullptr;
  void* helpOwner_ = nullptr;
};
