#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TConvertSession;
class TDataConvertView;
class TWizardObjectFactory;

// Finds the named controls a controller needs on a page window.
class TUIPackage : public TObject {
 public:
  std::string ClassName() const override { return "TUIPackage"; }
  virtual void Attach(TObject* page) { (void)page; }
};

// The base of every part package. A part that holds further parts creates them here.
class TPartUIPackage : public TUIPackage {
 public:
  std::string ClassName() const override { return "TPartUIPackage"; }
  virtual void CreateParts(TWizardObjectFactory& factory) { (void)factory; }
};

// "Can not find '" + control + "' in '" + page + "'".
std::string ControlNotFoundText(const std::string& control, const std::string& page);
// "Cast Error: " + expected + " to " + wanted + ", Real type: " + actual.
[[noreturn]] void RaisePackageCastError(const std::string& expected, const std::string& wanted,
                                        const TObject* actual);

// A package handed to a controller, as the kind the controller needs.
template <class T>
T& PackageAs(TUIPackage* package, const std::string& expected, const std::string& wanted) {
  if (auto* typed = dynamic_cast<T*>(package)) return *typed;
  RaisePackageCastError(expected, wanted, package);
}

// An option object handed to a controller, as the kind the controller needs.
template <class T>
T& OptionsAs(TObject* options, const std::string& wanted) {
  if (auto* typed = dynamic_cast<T*>(options)) return *typed;
  RaisePackageCastError("TObject", wanted, options);
}

// Moves values between one option object and one view, validates, and reacts to changes of
// other parts. Sub-controllers are created after construction and bound by their parent.
class TDataConvertController : public TObject {
 public:
  using TChangeEvent = std::function<void(TObject* sender)>;

  TDataConvertController();
  ~TDataConvertController() override;
  std::string ClassName() const override { return "TDataConvertController"; }

  void Bind(TUIPackage* package);
  void ViewChanged(TObject* sender);
  void NotifyChanged(TObject* sender);
  void LoadSessionOptions();
  void SaveSessionOptions();
  bool IsValid();
  void Commit();

  void SetOnChange(TChangeEvent onChange) { FOnChange = std::move(onChange); }
  bool HasOnChange() const { return static_cast<bool>(FOnChange); }
  TUIPackage* Package() const { return FPackage; }
  TObject* Options() const { return FOptions; }
  TDataConvertView* View() const { return FView.get(); }
  const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const { return FSubControllers; }

  // Creates the sub-controllers for a source type; the set controllers have some.
  virtual void CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType);

  // Notices between the eight parts of the wizard; what each part does is its own.
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void MappingChanged() {}
  // The destination set also sees the source set's options.
  virtual void SetSourceSetOptions(TObject* options) { (void)options; }
  // The execution part runs the session itself.
  virtual void SetSession(TConvertSession* session) { (void)session; }
  // Parts the factory makes for a controller (the execution part's executor).
  virtual void CreateParts(TWizardObjectFactory& factory) { (void)factory; }
  // The end of a run, also one that raised (the item map hears of it).
  virtual void AfterRun() {}

 protected:
  virtual void DoSaveSessionOptions() {}
  virtual void DoLoadSessionOptions() {}
  virtual void InitUI() {}
  // A class with sub-controllers must bind each of them to its part of the package.
  virtual void InitUIForSubControllers();
  virtual bool DoValidate() { return true; }

 public:
  virtual void SetOptions(TObject* options) { FOptions = options; }

 protected:
  void SetView(std::unique_ptr<TDataConvertView> view);
  void AddSubController(std::unique_ptr<TDataConvertController> controller);
  // Out of the list, to the caller.
  std::unique_ptr<TDataConvertController> TakeSubController(TDataConvertController* controller);

 private:
  TChangeEvent FOnChange;
  TUIPackage* FPackage = nullptr;  // borrowed
  TObject* FOptions = nullptr;     // borrowed
  std::unique_ptr<TDataConvertView> FView;
  std::vector<std::unique_ptr<TDataConvertController>> FSubControllers;
};

}  // namespace corvina
