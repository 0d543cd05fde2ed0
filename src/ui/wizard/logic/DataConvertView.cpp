/*
 * Keeps control event handlers keyed "control.event" and moves them between an attached map, which
 * Fire runs from, and a detached store while the view is muted. MuteEvents moves every attached
 * handler into the store. RestoreEvents moves them back in the order of FEventKeys. TMutedEvents
 * wraps one scope and restores only if the view was not already muted, so nested scopes leave an
 * outer mute in force.
 */
#include "ui/wizard/logic/DataConvertView.h"

namespace corvina {

TNotifyEvent TNotifyEventMap::Take(const std::string& key) {
  const auto it = FEvents.find(key);
  if (it == FEvents.end()) return {};
  // The handler is moved out and its entry erased, so a second Take of the same key returns an
  // empty handler.
  TNotifyEvent handler = std::move(it->second);
  FEvents.erase(it);
  return handler;
}

void TDataConvertView::RegisterEvent(const std::string& control, const std::string& event, TNotifyEvent handler) {
  const std::string key = control + "." + event;
  // A key is listed once, at its first registration, whether it lands attached or detached;
  // RestoreEvents walks only this list.
  if (FAttached.count(key) == 0 && !FEventMap.Contains(key)) FEventKeys.push_back(key);
  // A handler registered while muted stays silent in the store until RestoreEvents.
  if (FMuted) {
    FEventMap.Put(key, std::move(handler));
  } else {
    FAttached[key] = std::move(handler);
  }
}

void TDataConvertView::Fire(const std::string& control, const std::string& event) {
  const auto it = FAttached.find(control + "." + event);
  if (it == FAttached.end() || !it->second) return;
  // A copy: the handler may mute the view, which detaches the stored one.
  const TNotifyEvent handler = it->second;
  handler();
}

void TDataConvertView::MuteEvents() {
  if (FMuted) return;
  for (auto& [key, handler] : FAttached) FEventMap.Put(key, std::move(handler));
  FAttached.clear();
  FMuted = true;
}

void TDataConvertView::RestoreEvents() {
  if (!FMuted) return;
  for (const std::string& key : FEventKeys) {
    // Keys whose handler is empty, or that are not in the store, stay detached.
    if (TNotifyEvent handler = FEventMap.Take(key)) FAttached[key] = std::move(handler);
  }
  FMuted = false;
}

void TDataConvertView::Changed(TObject* sender) {
  if (FOnChange) FOnChange(sender);
}

TMutedEvents::TMutedEvents(TDataConvertView* view) : FView(view) {
  if (FView == nullptr) return;
  // Remembered so that the destructor of an inner scope does not undo an outer mute.
  FWasMuted = FView->Muted();
  FView->MuteEvents();
}

TMutedEvents::~TMutedEvents() {
  if (FView != nullptr && !FWasMuted) FView->RestoreEvents();
}

}  // namespace corvina
