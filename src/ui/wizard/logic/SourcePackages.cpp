/*
 * Builds the part packages of the source pages. A text source package creates its file-choice and
 * parse packages by qualified class name, starts as a 1-to-1 set and attaches both by set type. A
 * folder import's package asks the factory for its source type's choice and first-source parts,
 * and hands the set type to a text first source.
 */
#include "base/RttiUtil.h"
#include "model/SourceOptions.h"
#include "ui/wizard/logic/SourceViews.h"
#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

// ---- TTxtSourceUIPackage ----

TTxtSourceUIPackage::TTxtSourceUIPackage() : FSetType(kSetType1To1) {
  FFileChoice = TRttiUtil::CreateAs<TTxtFileChoiceUIPackage>(
      TRttiUtil::QualifiedNameOfClass("TTxtFileChoiceUIPackage"), "TTxtFileChoiceUIPackage");
  FParse = TRttiUtil::CreateAs<TTxtParseUIPackage>(TRttiUtil::QualifiedNameOfClass("TTxtParseUIPackage"),
                                                   "TTxtParseUIPackage");
}

TTxtSourceUIPackage::~TTxtSourceUIPackage() = default;

void TTxtSourceUIPackage::Attach(TObject* page) {
  FParse->Attach(page);
  // Only an N-to-N set hides the multi-line controls; any set type but 1-to-1 reduces the file
  // choice.
  if (FSetType == kSetTypeNToN) FParse->HideMultiLine();
  FFileChoice->SetReduced(FSetType != kSetType1To1);
  FFileChoice->Attach(page);
}

// ---- TNItemSourceSetUIPackage ----

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(const std::string& sourceType, const std::string& setType)
    : FSourceType(sourceType), FSetType(setType) {}

TNItemSourceSetUIPackage::~TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::CreateParts(TWizardObjectFactory& factory) {
  // A part the factory does not return leaves its pointer null.
  if (auto choice = factory.NewSourcePart(TSourcePart::ChoiceUIPackage, FSourceType)) {
    FChoice = TRttiUtil::CastTo<TPartUIPackage>(std::move(choice), "TPartUIPackage");
  }
  if (auto source = factory.NewSourcePart(TSourcePart::UIPackage, FSourceType)) {
    FFirstSource = TRttiUtil::CastTo<TPartUIPackage>(std::move(source), "TPartUIPackage");
    if (auto* txt = dynamic_cast<TTxtSourceUIPackage*>(FFirstSource.get())) txt->SetSetType(FSetType);
  }
}

}  // namespace corvina
