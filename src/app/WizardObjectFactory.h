#pragma once

#include <memory>
#include <string>

#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

class TConvertSessionObjectFactory;
class TDBObjectFactory;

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
  std::unique_ptr<TObject> NewDestController(const std::string& destType) override;
  std::unique_ptr<TSessionExecutor> CreateExecutor() override;
  // The database the sessions' destinations load into, for a program without the application
  // object (the screenshots tool, tests); the application's own is handed over by the session
  // builder.
  void SetDestFactory(TDBObjectFactory* factory) { FDestFactory = factory; }  // borrowed

 private:
  TConvertSessionObjectFactory& FFactory;  // borrowed; the application's
  TDBObjectFactory* FDestFactory = nullptr;  // borrowed
};

}  // namespace corvina
