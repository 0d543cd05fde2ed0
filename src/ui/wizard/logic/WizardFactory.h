#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Object.h"
#include "run/SessionExecutor.h"

namespace corvina {

class TConvertSession;
class TConvertTypeOptions;

// The parts of a wizard that the session object factory chooses by the session's kind.
enum class TWizardPart : std::uint8_t {
  SourceSetController,
  DestSetController,
  ItemMapController,
  FieldMapController,
  PreviewController,
  RowsSelectController,
  ExecuteController,
  MiscController,
  SourceAreaPackage,
  DestAreaPackage,
  ItemMapPackage,
  FieldMapPackage,
  PreviewPackage,
  RowsSelectPackage,
  ExecutePackage,
  MiscPackage,
};

// Parts chosen by a single source type ("Txt").
enum class TSourcePart : std::uint8_t { Controller, UIPackage, ChoiceController, ChoiceUIPackage };

// What a wizard needs of the session object factory; the application hands its factory over.
// A part whose class is not built into this program yet gives nullptr, and the wizard works
// without it.
class TWizardObjectFactory {
 public:
  virtual ~TWizardObjectFactory() = default;

  virtual std::unique_ptr<TConvertSession> CreateSession(std::unique_ptr<TConvertTypeOptions> typeOptions) = 0;
  // Raises "Error ItemType/DlgType: " + type + "/" + page name for a pair the factory does not
  // know; nullptr when the page's class is not built yet.
  virtual std::unique_ptr<TObject> CreatePage(const std::string& itemType, const std::string& pageName,
                                              TObject* owner) = 0;
  // The file mask a folder page is given.
  virtual std::string PageFileMask(const std::string& itemType, const std::string& pageName) const = 0;
  virtual std::unique_ptr<TObject> NewPart(TWizardPart part, const TConvertTypeOptions& typeOptions) = 0;
  virtual std::unique_ptr<TObject> NewSourcePart(TSourcePart part, const std::string& sourceType) = 0;
  // The executor of a wizard's run, set up as the application wants it; nullptr: a plain one.
  virtual std::unique_ptr<TSessionExecutor> CreateExecutor() { return nullptr; }
  // The destination controller of a single destination type ("Table").
  virtual std::unique_ptr<TObject> NewDestController(const std::string& destType) {
    (void)destType;
    return nullptr;
  }
};

}  // namespace corvina
