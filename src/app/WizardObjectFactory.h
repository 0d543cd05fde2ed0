#pragma once

#include <memory>
#include <string>

#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

class TConvertSessionObjectFactory;

// The wizard's view of the application's session object factory.
class TSessionWizardFactory final : public TWizardObjectFactory {
 public:
  explicit TSessionWizardFactory(TConvertSessionObjectFactory& factory) : FFactory(factory) {}

  std::unique_ptr<TConvertSession> CreateSession(std::unique_ptr<TConvertTypeOptions> typeOptions) override;
  std::unique_ptr<TObject> CreatePage(const std::string& itemType, const std::string& pageName,
                                      TObject* owner) override;
  std::string PageFileMask(const std::string& itemType, const std::string& pageName) const override;
  std::unique_ptr<TObject> NewPart(TWizardPart part, const TConvertTypeOptions& typeOptions) override;
  std::unique_ptr<TObject> NewSourcePart(TSourcePart part, const std::string& sourceType) override;

 private:
  TConvertSessionObjectFactory& FFactory;  // borrowed; the application's
};

}  // namespace corvina
