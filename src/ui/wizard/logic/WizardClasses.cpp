/*
 * Registers the wizard's controller and package classes with the run-time type registry under
 * qualified names, so the session object factory can create them by name. Concrete classes are
 * registered first. Then each name in the two to-come lists that is still unregistered gets a
 * plain TDataConvertController or TPartUIPackage. A class registered earlier under one of those
 * names keeps it; for example TTableDestController and TTableDestUIPackage appear in both places
 * and are skipped by the loops.
 */
#include "ui/wizard/logic/WizardClasses.h"

#include <array>

#include "base/RttiUtil.h"
#include "ui/wizard/logic/ConvertExecute.h"
#include "ui/wizard/logic/DestControllers.h"
#include "ui/wizard/logic/DestViews.h"
#include "ui/wizard/logic/SourceControllers.h"
#include "ui/wizard/logic/SourceViews.h"
#include "ui/wizard/logic/SummaryControllers.h"

namespace corvina {

namespace {

// Named by the session object factory for the target, summary and run pages.
constexpr std::array<const char*, 6> kControllersToCome{
    "TTableDestController",          "T1ItemDestSetController",       "TTableFieldMapController",
    "TConvertSessionExecuteController", "TNItemConvertSessionExecuteController", "TNullItemMapController"};
constexpr std::array<const char*, 8> kPackagesToCome{
    "TTableDestUIPackage",   "TFieldMapUIPackage",           "TGridPreviewUIPackage",  "TConvertRowsSelectUIPackage",
    "TConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage", "TConvertMiscUIPackage", "TNullItemMapUIPackage"};

// Registers class T under the qualified form of the given name, so the name can differ from T, as
// the placeholders do.
template <class T>
void Register(const char* className) {
  TRttiUtil::RegisterClass<T>(TRttiUtil::QualifiedNameOfClass(className));
}

}  // namespace

void RegisterWizardLogicClasses() {
  // The convert-execute classes register first, so the placeholder loops below skip any of those
  // names they take.
  RegisterConvertExecuteClasses();
  Register<TTxtSourceController>("TTxtSourceController");
  Register<TFolderChoiceController>("TFolderChoiceController");
  Register<T1ItemSourceSetController>("T1ItemSourceSetController");
  Register<TNItemSourceSetController>("TNItemSourceSetController");
  Register<TTxtSourceUIPackage>("TTxtSourceUIPackage");
  Register<TNItemSourceSetUIPackage>("TNItemSourceSetUIPackage");
  Register<TPartUIPackage>("TPartUIPackage");
  Register<TTableDestController>("TTableDestController");
  Register<T1ItemDestSetController>("T1ItemDestSetController");
  Register<TTableFieldMapController>("TTableFieldMapController");
  Register<TTableDestUIPackage>("TTableDestUIPackage");
  Register<TGridPreviewController>("TGridPreviewController");
  Register<TConvertRowsSelectController>("TConvertRowsSelectController");
  Register<TConvertMiscController>("TConvertMiscController");
  // The IsRegistered check keeps a placeholder from taking a name a concrete class already holds.
  for (const char* name : kControllersToCome) {
    if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedNameOfClass(name))) Register<TDataConvertController>(name);
  }
  for (const char* name : kPackagesToCome) {
    if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedNameOfClass(name))) Register<TPartUIPackage>(name);
  }
}

}  // namespace corvina
