#include "app/ClassRegistration.h"

#include <memory>
#include <utility>

#include "app/App.h"
#include "app/DBConvertApp.h"
#include "app/SessionObjectFactory.h"
#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/MysqlDbClasses.h"
#include "load/MysqlWriter.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/ItemMapOptions.h"
#include "model/ModelClasses.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "tables/TableCreator.h"
#include "ui/wizard/logic/WizardClasses.h"

namespace corvina {

namespace {

// The set, destination and map objects of the session's kind, each with the options the
// factory's tables name for its type.
std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> typeOptions,
                                            const TSessionFileSetting& setting, TConvertSessionObjectFactory& factory) {
  auto sourceSet = TRttiUtil::CastTo<TSourceSetOptions>(factory.NewSourceSetOptions(*typeOptions), "TSourceSetOptions");
  auto* nItemSet = dynamic_cast<TNItemSourceSetOptions*>(sourceSet.get());
  const std::string sourceType =
      nItemSet != nullptr ? TConvertTypeOptions::SetBaseType(typeOptions->SourceType) : typeOptions->SourceType;
  if (nItemSet != nullptr) {
    nItemSet->SetChoiceOptions(TRttiUtil::CastTo<TSourceSetChoiceOptions>(factory.NewSourceSetChoiceOptions(sourceType),
                                                                          "TSourceSetChoiceOptions"));
  }
  auto sourceOptions = TRttiUtil::CastTo<TSourceOptions>(factory.NewSourceOptions(sourceType), "TSourceOptions");
  if (auto* fileSource = dynamic_cast<TFileSourceOptions*>(sourceOptions.get()))
    fileSource->SetWindowedRun(IsWindowedRun());
  sourceSet->SetSourceOptions(std::move(sourceOptions));

  auto destSet = TRttiUtil::CastTo<TDestSetOptions>(factory.NewDestSetOptions(*typeOptions), "TDestSetOptions");
  auto destOptions = TRttiUtil::CastTo<TDestOptions>(factory.NewDestOptions(typeOptions->DestType), "TDestOptions");
  // Handed over before the session file is read, so that a saved schema wins over the default.
  destOptions->SetDestFactory(GDestDBFactory());
  destSet->SetDestOptions(std::move(destOptions));
  auto itemMap = TRttiUtil::CastTo<TItemMapOptions>(factory.NewItemMapOptions(*typeOptions), "TItemMapOptions");

  auto session = std::make_unique<TConvertSession>(std::move(typeOptions), std::move(sourceSet), std::move(destSet),
                                                   std::move(itemMap));
  session->ApplyFileSetting(setting);
  // The factory lives as long as the application, longer than any session it makes.
  TConvertSessionObjectFactory* maker = &factory;
  session->SetTwinMaker([maker](const TConvertTypeOptions& type) { return maker->CreateSession(type.Copy()); });
  session->SetExtensionResolver(
      [maker](const std::string& extension) { return maker->ConvertTypeOfExtension(extension); });
  return session;
}

}  // namespace

void RegisterStartupClasses() {
  // Registering twice would do no harm; once is enough.
  static const bool registered = [] {
    RegisterMysqlClasses();
    RegisterPelloraClasses();
    return true;
  }();
  (void)registered;
}

// Logon option first, then helper and dictionary, then the writer and the date format parser.
void RegisterMysqlClasses() {
  RegisterDBLogonClasses();
  RegisterMysqlDbClasses();
  RegisterMysqlWriterClasses();
  RegisterTableCreatorClasses();
}

// The session classes add their TRttiUtil::RegisterClass calls here as they are built.
void RegisterPelloraClasses() {
  RegisterModelClasses();
  RegisterWizardLogicClasses();
  TConvertSessionObjectFactory::Hooks().NewSession = &NewSession;
}

}  // namespace corvina
