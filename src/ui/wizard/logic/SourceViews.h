#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/wizard/logic/DataConvertController.h"
#include "ui/wizard/logic/DataConvertView.h"

namespace corvina {

// The file edit and size label of the file page.
class TTxtFileChoiceView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TTxtFileChoiceView"; }
  virtual std::string FileName() const = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
};

// The parse controls of the file page as plain values.
struct TTxtParseValues {
  std::string FileName;  // the file the preview was read from
  std::string EncodingName = "Auto Detect";
  std::int32_t StartRow = 1;
  bool Header = false;
  bool MultiLine = false;
  std::string DelimiterText = ",";
  std::string QuoteText = "\"";
  std::int32_t ColumnCount = 0;
};

class TTxtParseView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TTxtParseView"; }
  virtual TTxtParseValues Values() const = 0;
  virtual void SetValues(const TTxtParseValues& values) = 0;
  // Resets the controls, detects the layout and reads the preview of a new file.
  virtual void LoadFile(const std::string& fileName) = 0;
};

struct TFolderChoiceValues {
  std::string DataFolder;
  std::string Filter;
  bool Recursive = false;
  bool FileNameAsColumn = false;
  bool WithoutFileExt = false;
  bool MoveFiles = false;
  std::string MoveToFolder;
};

struct TFolderScanResult {
  std::int32_t FileCount = 0;
  std::string FirstFile;
};

class TFolderChoiceView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TFolderChoiceView"; }
  virtual TFolderChoiceValues Values() const = 0;
  virtual void SetValues(const TFolderChoiceValues& values) = 0;
  // "Files : " + count and "First File : " + file.
  virtual void ShowScan(const TFolderScanResult& scan) = 0;
  virtual void FocusFolder() = 0;
  // A blank folder after loading a session.
  virtual void ReportBlankFolder() = 0;
  // Set by the controller: "Preview" and "Next" scan through it.
  std::function<TFolderScanResult()> OnScan;
  // Set by the controller: folder, filter or recursion changed, the last scan is void.
  std::function<void()> OnScanCleared;
};

// The part packages of the source pages; the desktop program builds them over named controls.
class TTxtFileChoiceUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TTxtFileChoiceUIPackage"; }
  // Any set type but 1-to-1: every control optional, the file edit disabled, the size hidden.
  void SetReduced(bool reduced) { FReduced = reduced; }
  bool Reduced() const { return FReduced; }
  virtual std::unique_ptr<TTxtFileChoiceView> CreateView() = 0;

 private:
  bool FReduced = false;
};

class TTxtParseUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TTxtParseUIPackage"; }
  // Hides "chkMultiLine", "lblFieldCount" and "edtFieldCount" (an N-to-N set).
  virtual void HideMultiLine() = 0;
  virtual std::unique_ptr<TTxtParseView> CreateView() = 0;
};

class TFolderChoiceUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TFolderChoiceUIPackage"; }
  virtual std::unique_ptr<TFolderChoiceView> CreateView() = 0;
};

// The file choice and parse parts of one text source, attached by set type.
class TTxtSourceUIPackage final : public TPartUIPackage {
 public:
  TTxtSourceUIPackage();
  ~TTxtSourceUIPackage() override;
  std::string ClassName() const override { return "TTxtSourceUIPackage"; }

  void Attach(TObject* page) override;
  void SetSetType(const std::string& setType) { FSetType = setType; }
  const std::string& SetType() const { return FSetType; }
  TTxtFileChoiceUIPackage& FileChoicePackage() const { return *FFileChoice; }
  TTxtParseUIPackage& ParsePackage() const { return *FParse; }

 private:
  std::string FSetType;
  std::unique_ptr<TTxtFileChoiceUIPackage> FFileChoice;
  std::unique_ptr<TTxtParseUIPackage> FParse;
};

// A folder import's source parts: the folder page's and the first-source page's.
class TNItemSourceSetUIPackage final : public TPartUIPackage {
 public:
  TNItemSourceSetUIPackage(const std::string& sourceType, const std::string& setType);
  ~TNItemSourceSetUIPackage() override;
  std::string ClassName() const override { return "TNItemSourceSetUIPackage"; }

  void CreateParts(TWizardObjectFactory& factory) override;
  TPartUIPackage* ChoicePackage() const { return FChoice.get(); }
  TPartUIPackage* FirstSourcePackage() const { return FFirstSource.get(); }

 private:
  std::string FSourceType;
  std::string FSetType;
  std::unique_ptr<TPartUIPackage> FChoice;
  std::unique_ptr<TPartUIPackage> FFirstSource;
};

}  // namespace corvina
