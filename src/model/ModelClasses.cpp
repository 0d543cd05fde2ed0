#include "model/ModelClasses.h"

#include <filesystem>
#include <memory>

#include "app/RttiUtil.h"
#include "app/SessionObjectFactory.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "model/TxtSourceOptions.h"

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
  sourceSet->SetSourceOptions(
      TRttiUtil::CastTo<TSourceOptions>(factory.NewSourceOptions(sourceType), "TSourceOptions"));

  auto destSet = TRttiUtil::CastTo<TDestSetOptions>(factory.NewDestSetOptions(*typeOptions), "TDestSetOptions");
  destSet->SetDestOptions(
      TRttiUtil::CastTo<TDestOptions>(factory.NewDestOptions(typeOptions->DestType), "TDestOptions"));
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

void RegisterModelClasses() {
  TRttiUtil::RegisterClass<TTxtSourceOptions>(TRttiUtil::QualifiedName("TxtSourceOptions"));
  TRttiUtil::RegisterClass<TFolderChoiceOptions>(TRttiUtil::QualifiedName("FolderChoiceOptions"));
  TRttiUtil::RegisterClass<TTableDestOptions>(TRttiUtil::QualifiedName("TableDestOptions"));
  TRttiUtil::RegisterClass<T1ItemSourceSetOptions>(TRttiUtil::QualifiedNameOfClass("T1ItemSourceSetOptions"));
  TRttiUtil::RegisterClass<TNItemSourceSetOptions>(TRttiUtil::QualifiedNameOfClass("TNItemSourceSetOptions"));
  TRttiUtil::RegisterClass<T1ItemDestSetOptions>(TRttiUtil::QualifiedNameOfClass("T1ItemDestSetOptions"));
  TRttiUtil::RegisterClass<T1To1ItemMapOptions>(TRttiUtil::QualifiedNameOfClass("T1To1ItemMapOptions"));
  TRttiUtil::RegisterClass<TNTo1ItemMapOptions>(TRttiUtil::QualifiedNameOfClass("TNTo1ItemMapOptions"));
  TConvertSessionObjectFactory::Hooks().NewSession = &NewSession;
}

}  // namespace corvina
