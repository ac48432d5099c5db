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
// What only the owner of the services can do (the manual, the drawing plane, the
// settings dialog) the holder asks through them (IFrameServicesOwner).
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

// What the object that owns a set of services does for those holding them: the
// settings object opens the manual, rebuilds the floor plan when the user comes back
// to it, sets the drawing plane and runs the settings dialog.
class IFrameServicesOwner {
 public:
  virtual void ShowHelp(const char* anchor) = 0;
  virtual void RequestRebuild() = 0;
  // Throws kl::CAcadException for a normal whose length is not 1 within 0.001.
  virtual void SetDrawingPlane(const double* plane) = 0;
  virtual void RunSettingsDialog() = 0;

 protected:
  ~IFrameServicesOwner() = default;
};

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
  // The owner's actions, once it binds itself (null unbinds). Services no owner is
  // bound to (a test's own) open no manual and rebuild nothing; they cannot set the
  // drawing plane or run the settings dialog (std::logic_error).
  void BindOwner(IFrameServicesOwner* owner) { owner_ = owner; }
  // The manual at the anchor.
  void ShowHelp(const char* anchor) const {
    if (owner_ != nullptr) owner_->ShowHelp(anchor);
  }
  // The floor plan is rebuilt when the user next comes back to it.
  void RequestRebuild() const {
    if (owner_ != nullptr) owner_->RequestRebuild();
  }
  // Sets the drawing plane (normal x, y, z and constant; null clears it); a normal
  // whose length is not 1 within 0.001 is refused with kl::CAcadException and the
  // plane stays.
  void SetDrawingPlane(const double* plane) const { Owner("set the drawing plane").SetDrawingPlane(plane); }
  // The settings dialog on the owner's record, applied and stored on OK.
  void RunSettingsDialog() const { Owner("run the settings dialog").RunSettingsDialog(); }

 private:
  CFrameConfigStore& config_;
  const CFrameTextCatalogue& texts_;
  CFrameLogSink& log_;
  CFrameNotificationRouter& notifications_;
  CFrameKindRegistry& kinds_;
  const double* drawingPlane_ = nullptr;
  const bool* drawingPlaneSet_ = nullptr;
  IFrameServicesOwner* owner_ = nullptr;

  IFrameServicesOwner& Owner(const char* what) const;
};
