/*
 * Base controller flow shared by every wizard part. Bind stores the package, runs InitUI, hooks
 * the view's change event to ViewChanged and then binds sub-controllers. Loading runs this
 * controller first and its sub-controllers after; saving runs the sub-controllers first.
 * Validation checks the view, then DoValidate, then each sub-controller. Load and save failures
 * are logged with the class name and replaced by a generic Error.
 */
#include "ui/wizard/logic/DataConvertController.h"

#include <algorithm>
#include <exception>

#include "base/Errors.h"
#include "base/Log.h"
#include "model/DataConvertModel.h"
#include "ui/wizard/logic/DataConvertView.h"

namespace corvina {

std::string ControlNotFoundText(const std::string& control, const std::string& page) {
  return "Can not find '" + control + "' in '" + page + "'";
}

void RaisePackageCastError(const std::string& expected, const std::string& wanted, const TObject* actual) {
  // A null object is reported as "nil".
  throw Error("Cast Error: " + expected + " to " + wanted +
              ", Real type: " + (actual != nullptr ? actual->ClassName() : std::string("nil")));
}

TDataConvertController::TDataConvertController() = default;
TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::Bind(TUIPackage* package) {
  FPackage = package;
  InitUI();
  // The hook is set after InitUI, and only when a view exists; without a view, no change reaches
  // ViewChanged.
  if (FView) FView->SetOnChange([this](TObject* sender) { ViewChanged(sender); });
  InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers() {
  // Reaching the base with sub-controllers throws, so any class that has them must override this
  // to bind them.
  if (!FSubControllers.empty()) throw Error("Should inherited InitUIForSubControllers for " + ClassName());
}

void TDataConvertController::CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType) {
  (void)factory;
  (void)sourceType;
}

void TDataConvertController::ViewChanged(TObject* sender) {
  DoSaveSessionOptions();
  NotifyChanged(sender);
}

void TDataConvertController::NotifyChanged(TObject* sender) {
  // Without a handler the model is not marked changed either.
  if (!FOnChange) return;
  if (auto* model = dynamic_cast<TDataConvertModel*>(FOptions)) model->Changed();
  FOnChange(sender);
}

void TDataConvertController::LoadSessionOptions() {
  try {
    {
      // The muting scope covers only this controller's own load; sub-controllers load after it
      // ends.
      const TMutedEvents muted(FView.get());
      DoLoadSessionOptions();
    }
    for (const auto& sub : FSubControllers) sub->LoadSessionOptions();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error("Class: " + ClassName() + ".LoadSessionOptions, " + e.what());
    throw Error("Can not load session");
  }
}

void TDataConvertController::SaveSessionOptions() {
  try {
    // Sub-controllers are saved before this controller's own options.
    for (const auto& sub : FSubControllers) sub->SaveSessionOptions();
    DoSaveSessionOptions();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error("Class: " + ClassName() + ".SaveSessionOptions, " + e.what());
    throw Error("Can not save session");
  }
}

bool TDataConvertController::IsValid() {
  if (FView && !FView->Validate()) return false;
  if (!DoValidate()) return false;
  // std::all_of stops at the first invalid sub-controller.
  return std::all_of(FSubControllers.begin(), FSubControllers.end(), [](const auto& sub) { return sub->IsValid(); });
}

void TDataConvertController::Commit() {
  // Commit is a save followed by a change notice with no sender.
  SaveSessionOptions();
  NotifyChanged(nullptr);
}

void TDataConvertController::SetView(std::unique_ptr<TDataConvertView> view) { FView = std::move(view); }

void TDataConvertController::AddSubController(std::unique_ptr<TDataConvertController> controller) {
  FSubControllers.push_back(std::move(controller));
}

std::unique_ptr<TDataConvertController> TDataConvertController::TakeSubController(
    TDataConvertController* controller) {
  const auto it = std::find_if(FSubControllers.begin(), FSubControllers.end(),
                               [controller](const auto& sub) { return sub.get() == controller; });
  // A controller that is not in the list gives nullptr and leaves the list unchanged.
  if (it == FSubControllers.end()) return nullptr;
  std::unique_ptr<TDataConvertController> taken = std::move(*it);
  FSubControllers.erase(it);
  return taken;
}

}  // namespace corvina
