#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

using TNotifyEvent = std::function<void()>;

// Handlers stored under "ControlName.EventName" while they are detached from their controls.
class TNotifyEventMap {
 public:
  void Put(const std::string& key, TNotifyEvent handler) { FEvents[key] = std::move(handler); }
  // The stored handler, removed from the map; empty when there is none.
  TNotifyEvent Take(const std::string& key);
  bool Contains(const std::string& key) const { return FEvents.count(key) != 0; }
  std::size_t Count() const { return FEvents.size(); }

 private:
  std::map<std::string, TNotifyEvent> FEvents;
};

// Reads and writes the controls of one page area and reports user changes. A control event is
// registered under "ControlName.EventName"; muting detaches every registered handler, so that
// filling controls from options raises no change.
class TDataConvertView : public TObject {
 public:
  std::string ClassName() const override { return "TDataConvertView"; }

  virtual bool Validate() { return true; }

  // Registers the handler of a control's event; Fire runs it unless the events are muted.
  void RegisterEvent(const std::string& control, const std::string& event, TNotifyEvent handler);
  void Fire(const std::string& control, const std::string& event);
  void MuteEvents();
  void RestoreEvents();
  bool Muted() const { return FMuted; }
  const std::vector<std::string>& RegisteredEvents() const { return FEventKeys; }

  void SetOnChange(std::function<void(TObject* sender)> onChange) { FOnChange = std::move(onChange); }
  void Changed(TObject* sender);

 private:
  std::vector<std::string> FEventKeys;
  std::map<std::string, TNotifyEvent> FAttached;
  TNotifyEventMap FEventMap;
  bool FMuted = false;
  std::function<void(TObject* sender)> FOnChange;
};

// Mutes a view for a scope: loading options into controls, showing detected values.
class TMutedEvents {
 public:
  explicit TMutedEvents(TDataConvertView* view);
  ~TMutedEvents();
  TMutedEvents(const TMutedEvents&) = delete;
  TMutedEvents& operator=(const TMutedEvents&) = delete;

 private:
  TDataConvertView* FView;  // borrowed; nullptr: nothing to mute
  bool FWasMuted = false;
};

}  // namespace corvina
