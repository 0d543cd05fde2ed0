#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSessionManager;
class TWizardObjectFactory;

// One entry of the step list: the step's caption and its comment.
struct TWizardStep {
  std::string Name;
  std::string Comment;
  bool operator==(const TWizardStep&) const = default;
};

// A page window as the wizard drives it; the desktop program's pages implement it.
class TWizardPage : public TObject {
 public:
  std::string ClassName() const override { return "TWizardPage"; }
  // Shows the page in front, where the replaced page was (nullptr: the first page).
  virtual void ShowPage(TWizardPage* replaced) = 0;
  virtual void HidePage() = 0;
  virtual void ClosePage() = 0;
  virtual bool PageVisible() const = 0;
  virtual void SetBackVisible(bool visible) = 0;
  // Refills the step image, highlights the step at index and takes its name as caption.
  virtual void SetSteps(const std::vector<TWizardStep>& steps, int index) = 0;
  // The file mask the factory gives a folder page.
  virtual void SetFileMask(const std::string& mask) { (void)mask; }

  std::function<void(TWizardPage*)> OnBack;
  std::function<void(TWizardPage*)> OnNext;
  std::function<void(TWizardPage*)> OnClose;
};

// What the wizard needs of the URL page besides its page.
class TUrlSourcePage {
 public:
  virtual ~TUrlSourcePage() = default;
  virtual void SetSourceType(const std::string& sourceType) = 0;
  // Downloads again when incomplete; false (the page has told the user why) when not ready.
  virtual bool FileReady() = 0;
  virtual std::string Url() const = 0;
  virtual std::string LocalFile() const = 0;
  virtual void SetUrlAndFile(const std::string& url, const std::string& file) = 0;
};

// What the wizard needs of the summary page besides its page.
class TSummaryPage {
 public:
  virtual ~TSummaryPage() = default;
  // The page shows the session's summary text.
  virtual void ShowSession(TConvertSession& session) = 0;
};

// Runs the wizard's own event loop until the condition holds; the desktop program pumps Qt.
class TWizardEventLoop {
 public:
  virtual ~TWizardEventLoop() = default;
  virtual void RunUntil(const std::function<bool()>& done) = 0;
};

// A chain of pages editing one session. Build creates the pages, packages, session and
// controllers; Run shows the first page and returns when any page closes.
class TConvertWizard {
 public:
  TConvertWizard(TConvertTypeOptions& typeOptions, TWizardObjectFactory& factory, TSessionManager& manager);
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard&) = delete;
  TConvertWizard& operator=(const TConvertWizard&) = delete;

  void Build();
  void Run(TWizardEventLoop& loop);
  // Logs "Load session file: " + path, fills every page from the file, opens the loaded session.
  void LoadSession(const std::string& fileName, TWizardEventLoop& loop);

  void ShowPrevious(TWizardPage* page);
  void CloseOthers(TWizardPage* page);
  // The summary page's "Next": the convert page shows and runs the session.
  void SummaryNext(TWizardPage* page);

  const std::vector<TWizardStep>& Steps() const { return FSteps; }
  const std::vector<std::unique_ptr<TObject>>& Pages() const { return FPages; }
  TWizardPage* Page(std::size_t index) const;
  TWizardPage* VisiblePage() const;
  TWizardPage* TargetPage() const { return FTargetPage; }
  TWizardPage* SummaryPage() const { return FSummaryPage; }
  TWizardPage* ConvertPage() const { return FConvertPage; }
  TConvertSession& Session() const { return *FSession; }
  TConvertSessionViewConfiguration& Configuration() const { return *FConfiguration; }
  TConvertUIPackage& Package() const { return *FPackage; }
  const TConvertTypeOptions& TypeOptions() const { return FTypeOptions; }
  bool Closed() const { return FClosed; }

 protected:
  virtual void CreateSourcePages() = 0;
  virtual void CreateExtraPages() {}
  virtual std::vector<TWizardStep> FillStepList() = 0;
  virtual void AttachPackages() = 0;
  virtual void PrepareSession() {}
  virtual void BeforeAttach() {}
  virtual void TargetNext(TWizardPage* page);
  virtual void OpenLoadedSession() = 0;

  // Creates a page by type and name and appends it; nullptr while its class is not built.
  TWizardPage* AddPage(const std::string& itemType, const std::string& pageName);
  // A page the wizard names itself (the URL page); nullptr while its class is not built.
  TWizardPage* AddPageOfClass(const std::string& className);
  // Hides `from` and shows `to`; without `to` (a page still to come) the user is told so.
  void Move(TWizardPage* from, TWizardPage* to);
  void AttachTo(std::size_t part, TWizardPage* page);
  TWizardObjectFactory& Factory() const { return FFactory; }
  void ShowFirst(TWizardPage* page);
  // Fills the summary page from the session (ShowSession).
  void ShowSummary();

  TWizardPage* FSummaryPage = nullptr;
  TWizardPage* FConvertPage = nullptr;

 private:
  TConvertTypeOptions& FTypeOptions;  // borrowed
  TWizardObjectFactory& FFactory;     // borrowed
  TSessionManager& FManager;          // borrowed
  std::vector<std::unique_ptr<TObject>> FPages;
  TWizardPage* FTargetPage = nullptr;
  std::unique_ptr<TConvertUIPackage> FPackage;
  std::unique_ptr<TConvertSession> FSession;
  std::unique_ptr<TConvertSessionViewConfiguration> FConfiguration;
  std::vector<TWizardStep> FSteps;
  bool FClosing = false;
  bool FClosed = false;
};

// One file (or a downloaded URL) into one table.
class T1To1Wizard final : public TConvertWizard {
 public:
  using TConvertWizard::TConvertWizard;
  TWizardPage* UrlPage() const { return FUrlPage; }
  TWizardPage* SourcePage() const { return FSourcePage; }
  void UrlNext(TWizardPage* page);
  void SourceNext(TWizardPage* page);

 protected:
  void CreateSourcePages() override;
  std::vector<TWizardStep> FillStepList() override;
  void AttachPackages() override;
  void OpenLoadedSession() override;

 private:
  TWizardPage* FUrlPage = nullptr;
  TUrlSourcePage* FUrl = nullptr;  // the same page
  TWizardPage* FSourcePage = nullptr;
};

// A folder of files into one table.
class TNTo1Wizard final : public TConvertWizard {
 public:
  using TConvertWizard::TConvertWizard;
  TWizardPage* SetPage() const { return FSetPage; }
  TWizardPage* FirstSourcePage() const { return FFirstPage; }
  void SourceSetNext(TWizardPage* page);
  void SourceFirstNext(TWizardPage* page);

 protected:
  void CreateSourcePages() override;
  std::vector<TWizardStep> FillStepList() override;
  void AttachPackages() override;
  void PrepareSession() override;
  void OpenLoadedSession() override;

 private:
  TWizardPage* FSetPage = nullptr;
  TWizardPage* FFirstPage = nullptr;
};

}  // namespace corvina
