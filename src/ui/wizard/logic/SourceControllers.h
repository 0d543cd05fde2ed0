#pragma once

#include <memory>
#include <string>

#include "ui/wizard/logic/DataConvertController.h"

namespace corvina {

class TFolderChoiceView;
class TTxtFileChoiceView;
class TTxtParseView;

// The file edit of the file page against the file choice options.
class TTxtFileChoiceController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TTxtFileChoiceController"; }
  TTxtFileChoiceView* FileView() const;

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
};

// The parse controls of the file page against the parse options.
class TTxtParseController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TTxtParseController"; }
  TTxtParseView* ParseView() const;

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
};

// One text source: its file choice (one-file imports only) and its parse settings.
class TTxtSourceController final : public TDataConvertController {
 public:
  TTxtSourceController();
  ~TTxtSourceController() override;
  std::string ClassName() const override { return "TTxtSourceController"; }

  // Any set type but 1-to-1 drops the file choice from the sub-controllers: the file is then
  // neither saved, loaded nor validated here, only shown.
  void SetSetType(const std::string& setType);
  const std::string& SetType() const { return FSetType; }
  void SetOptions(TObject* options) override;
  // Puts the file into the file edit, which loads it as if the user had chosen it.
  void ChooseFile(const std::string& fileName);
  TTxtFileChoiceController& FileChoiceController() const { return *FFileChoice; }
  TTxtParseController& ParseController() const { return *FParse; }

 protected:
  void InitUIForSubControllers() override;

 private:
  void FileChanged(TObject* sender);

  std::string FSetType;
  TTxtFileChoiceController* FFileChoice = nullptr;  // in the sub-controllers or in FDroppedFileChoice
  TTxtParseController* FParse = nullptr;
  std::unique_ptr<TTxtFileChoiceController> FDroppedFileChoice;
};

// The folder page against the folder choice options.
class TFolderChoiceController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TFolderChoiceController"; }
  TFolderChoiceView* FolderView() const;
  bool Scanned() const { return FScanned; }

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
  bool DoValidate() override;

 private:
  struct TScan;
  TScan Scan();
  bool FScanned = false;
};

// The source set of a one-file import: one source controller of the source type.
class T1ItemSourceSetController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "T1ItemSourceSetController"; }
  void CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType) override;
  void SetOptions(TObject* options) override;
  TTxtSourceController* SourceController() const;
  // The downloaded file of a URL import.
  void SetSourceFile(const std::string& fileName);

 protected:
  void InitUIForSubControllers() override;
};

// The source set of a folder import: the folder choice and, when the source type has one, the
// first-source page's source controller.
class TNItemSourceSetController final : public TDataConvertController {
 public:
  explicit TNItemSourceSetController(const std::string& setType) : FSetType(setType) {}
  std::string ClassName() const override { return "TNItemSourceSetController"; }
  void CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType) override;
  void SetOptions(TObject* options) override;
  TDataConvertController* ChoiceController() const { return FChoice; }
  TTxtSourceController* SourceController() const { return FSource; }
  // Samples the first file of the chosen set (folder page "Next").
  void PrepareFirstSource();

 protected:
  void InitUIForSubControllers() override;

 private:
  void ChoiceChanged(TObject* sender);

  std::string FSetType;
  TDataConvertController* FChoice = nullptr;
  TTxtSourceController* FSource = nullptr;
};

}  // namespace corvina
