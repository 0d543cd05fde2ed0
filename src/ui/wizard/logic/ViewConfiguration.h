#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/SessionManager.h"
#include "ui/wizard/logic/DataConvertController.h"

namespace corvina {

class TConvertSession;
class TConvertTypeOptions;
class TWizardObjectFactory;

// The eight part packages of a wizard, in the order they attach to a page: source, destination,
// item map, field map, preview, row selection, execution, miscellaneous. A part whose class is
// not built yet is a plain TPartUIPackage.
class TConvertUIPackage final : public TUIPackage {
 public:
  static constexpr std::size_t kPartCount = 8;
  enum TPart : std::size_t { Source, Dest, ItemMap, FieldMap, Preview, RowsSelect, Execute, Misc };

  TConvertUIPackage(TWizardObjectFactory& factory, const TConvertTypeOptions& typeOptions);
  ~TConvertUIPackage() override;
  std::string ClassName() const override { return "TConvertUIPackage"; }

  void Attach(TObject* page) override;
  TPartUIPackage* Part(TPart part) const { return FParts[part].get(); }

 private:
  std::array<std::unique_ptr<TPartUIPackage>, kPartCount> FParts;
};

// Applies an operation to each top-level controller in list order.
class TConvertSessionFormMapper final : public TSessionFormMapper {
 public:
  void Add(TDataConvertController* controller) { FControllers.push_back(controller); }  // borrowed
  void LoadAll() override;
  void SaveAll() override;
  bool ValidateAll() override;
  const std::vector<TDataConvertController*>& Controllers() const { return FControllers; }

 private:
  std::vector<TDataConvertController*> FControllers;
};

// The eight controllers of a wizard, wired to the session's options, to the package's parts and
// to each other. A controller whose class is not built yet is left out (nullptr).
class TConvertSessionViewConfiguration {
 public:
  enum TController : std::size_t { SourceSet, DestSet, ItemMap, FieldMap, Preview, RowsSelect, Execute, Misc };

  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                   TWizardObjectFactory& factory, TSessionManager& manager);
  ~TConvertSessionViewConfiguration();
  TConvertSessionViewConfiguration(const TConvertSessionViewConfiguration&) = delete;
  TConvertSessionViewConfiguration& operator=(const TConvertSessionViewConfiguration&) = delete;

  TDataConvertController* Controller(TController which) const { return FControllers[which].get(); }
  TConvertSessionFormMapper& FormMapper() { return FFormMapper; }

  // The session reads the file, then every page is filled from it.
  void LoadSessionFile(const std::string& fileName);
  void SaveAll() { FFormMapper.SaveAll(); }
  bool SaveSession() { return FAgent->SaveSession(); }
  bool QueryClose() { return FAgent->QueryClose(); }

 private:
  void CreateControllers(TWizardObjectFactory& factory);
  void WireChanges();
  void HandOutOptions();
  void BindPackages();
  // Reads the columns and sample rows of the source file again, when it exists.
  void SampleSource();

  TConvertSession& FSession;    // borrowed
  TConvertUIPackage& FPackage;  // borrowed
  TConvertSessionFormMapper FFormMapper;
  std::unique_ptr<TConvertSessionSaveLoadAgent> FAgent;
  std::array<std::unique_ptr<TDataConvertController>, TConvertUIPackage::kPartCount> FControllers;
};

}  // namespace corvina
