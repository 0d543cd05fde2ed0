#pragma once

#include <memory>
#include <string>

#include "app/SessionObjectFactory.h"

namespace corvina {

// The text import's session classes: text sources ("Txt", "TxtSet") into tables ("Table").
class TPelloraSessionObjectFactory final : public TConvertSessionObjectFactory {
 public:
  static constexpr const char* kFolderFileMask = "*.txt;*.csv;*.tsv;*.dat;*.*";

  // Fills the tables in the order extensions, file settings, forms, classes.
  TPelloraSessionObjectFactory();

  void RegisterExtensions() override;
  void RegisterFileSettings() override;
  void RegisterForms() override {}
  void RegisterClasses() override;
  TPageClass PageClass(const std::string& itemType, const std::string& pageName) const override;
  std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& typeOptions) override;
};

}  // namespace corvina
