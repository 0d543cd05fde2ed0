/*
 * Adapts the application's session object factory to the wizard's factory interface. Most calls
 * pass straight through to FFactory. Three calls add to that: a new session gets the borrowed
 * destination factory, a page whose class is not registered comes back as nullptr instead of being
 * built, and the rows-select and misc parts are created by class name through the RTTI registry
 * instead of by the session factory.
 */
#include "app/WizardObjectFactory.h"

#include "app/SessionObjectFactory.h"
#include "base/RttiUtil.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "run/SessionExecutor.h"

namespace corvina {

std::unique_ptr<TConvertSession> TSessionWizardFactory::CreateSession(
    std::unique_ptr<TConvertTypeOptions> typeOptions) {
  std::unique_ptr<TConvertSession> session = FFactory.CreateSession(std::move(typeOptions));
  // Only sessions that have destination options get the factory. Without SetDestFactory, the
  // session is returned exactly as FFactory built it.
  if (FDestFactory != nullptr && session->DestSetOptions().HasDestOptions()) {
    session->DestSetOptions().DestOptions().SetDestFactory(FDestFactory);
  }
  return session;
}

std::unique_ptr<TObject> TSessionWizardFactory::NewDestController(const std::string& destType) {
  return FFactory.NewDestController(destType);
}

// The session factory's executor argument is left empty here.
std::unique_ptr<TSessionExecutor> TSessionWizardFactory::CreateExecutor() { return FFactory.CreateExecutor({}); }

std::unique_ptr<TObject> TSessionWizardFactory::CreatePage(const std::string& itemType, const std::string& pageName,
                                                           TObject* owner) {
  // Raises for a pair the factory does not know; a known page still to be built is left out.
  const TPageClass page = FFactory.PageClass(itemType, pageName);
  // A null result tells the wizard to skip the page, so FFactory.CreatePage is reached only for a
  // class the RTTI registry knows under its qualified name.
  if (!TRttiUtil::IsRegistered(TRttiUtil::QualifiedNameOfClass(page.ClassName))) return nullptr;
  return FFactory.CreatePage(itemType, pageName, owner);
}

std::string TSessionWizardFactory::PageFileMask(const std::string& itemType, const std::string& pageName) const {
  // There is no registration check here, so a mask is answered even for a page that CreatePage
  // leaves out.
  return FFactory.PageClass(itemType, pageName).FileMask;
}

// Each part is built from the type options t, except the rows-select and misc controllers and
// packages. Those are created by fixed class names and do not depend on t.
std::unique_ptr<TObject> TSessionWizardFactory::NewPart(TWizardPart part, const TConvertTypeOptions& t) {
  switch (part) {
    case TWizardPart::SourceSetController:
      return FFactory.NewSourceSetController(t);
    case TWizardPart::DestSetController:
      return FFactory.NewDestSetController(t);
    case TWizardPart::ItemMapController:
      return FFactory.NewItemMapController(t);
    case TWizardPart::FieldMapController:
      return FFactory.NewFieldMapController(t);
    case TWizardPart::PreviewController:
      return FFactory.NewPreviewController(t);
    case TWizardPart::RowsSelectController:
      return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass("TConvertRowsSelectController"));
    case TWizardPart::ExecuteController:
      return FFactory.NewExcuteController(t);
    case TWizardPart::MiscController:
      return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass("TConvertMiscController"));
    case TWizardPart::SourceAreaPackage:
      return FFactory.NewSourceAreaUIPackage(t);
    case TWizardPart::DestAreaPackage:
      return FFactory.NewDestAreaUIPackage(t);
    case TWizardPart::ItemMapPackage:
      return FFactory.NewItemMapUIPackage(t);
    case TWizardPart::FieldMapPackage:
      return FFactory.NewFieldMapUIPackage(t);
    case TWizardPart::PreviewPackage:
      return FFactory.NewPreviewUIPackage(t);
    case TWizardPart::RowsSelectPackage:
      return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass("TConvertRowsSelectUIPackage"));
    case TWizardPart::ExecutePackage:
      return FFactory.NewExecuteUIPackage(t);
    case TWizardPart::MiscPackage:
      return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass("TConvertMiscUIPackage"));
  }
  // A part value outside the listed cases gives no object.
  return nullptr;
}

// Source parts are chosen by the source type alone, without type options.
std::unique_ptr<TObject> TSessionWizardFactory::NewSourcePart(TSourcePart part, const std::string& sourceType) {
  switch (part) {
    case TSourcePart::Controller:
      return FFactory.NewSourceController(sourceType);
    case TSourcePart::UIPackage:
      return FFactory.NewSourceUIPackage(sourceType);
    case TSourcePart::ChoiceController:
      return FFactory.NewSourceSetChoiceController(sourceType);
    case TSourcePart::ChoiceUIPackage:
      return FFactory.NewSourceSetChoiceUIPackage(sourceType);
  }
  // A part value outside the listed cases gives no object.
  return nullptr;
}

}  // namespace corvina
