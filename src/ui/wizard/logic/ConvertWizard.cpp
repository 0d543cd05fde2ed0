/*
 * Builds and drives the page chain of a conversion wizard. Build asks the factory for the source
 * pages (chosen by the subclass), then the target, extra, summary and convert pages, and wires
 * each page's Back, Close and Next handlers. It then attaches the UI package parts to the pages
 * and creates the session and the view configuration, whose controllers the Next handlers consult.
 * Navigation goes through Move, which shows the next page before hiding the current one.
 * SummaryNext saves every part and runs the session through the execute controller, and EndRun and
 * the item map's AfterRun run even when the run raises. T1To1Wizard may put a URL page before the
 * source page; TNTo1Wizard uses a folder choice page and a first-source page.
 */
#include "ui/wizard/logic/ConvertWizard.h"

#include <algorithm>

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/logic/ConvertExecute.h"
#include "ui/wizard/logic/SourceControllers.h"
#include "ui/wizard/logic/SourceViews.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/wizard/logic/WizardFactory.h"
#include "ui/wizard/logic/WizardRules.h"

namespace corvina {

TConvertWizard::TConvertWizard(TConvertTypeOptions& typeOptions, TWizardObjectFactory& factory,
                               TSessionManager& manager)
    : FTypeOptions(typeOptions), FFactory(factory), FManager(manager) {}

// Controllers and packages point into the pages: they go first.
TConvertWizard::~TConvertWizard() {
  // Members are destroyed in reverse declaration order, which would drop the session before the
  // package. Resetting here removes the controllers first, then the packages, then the session,
  // while FPages is destroyed last.
  FConfiguration.reset();
  FPackage.reset();
  FSession.reset();
}

TWizardPage* TConvertWizard::AddPage(const std::string& itemType, const std::string& pageName) {
  // Ownership is kept only when the object is a TWizardPage. Any other object is deleted on return
  // and nullptr tells the caller to skip its wiring.
  std::unique_ptr<TObject> page = FFactory.CreatePage(itemType, pageName, nullptr);
  auto* wizardPage = dynamic_cast<TWizardPage*>(page.get());
  if (wizardPage == nullptr) return nullptr;
  // An empty mask leaves the page's own setting.
  const std::string mask = FFactory.PageFileMask(itemType, pageName);
  if (!mask.empty()) wizardPage->SetFileMask(mask);
  FPages.push_back(std::move(page));
  return wizardPage;
}

TWizardPage* TConvertWizard::AddPageOfClass(const std::string& className) {
  // An unregistered class yields nullptr, so T1To1Wizard then builds without a URL page.
  const std::string name = TRttiUtil::QualifiedNameOfClass(className);
  if (!TRttiUtil::IsRegistered(name)) return nullptr;
  std::unique_ptr<TObject> page = TRttiUtil::CreateComponent(name, nullptr);
  auto* wizardPage = dynamic_cast<TWizardPage*>(page.get());
  if (wizardPage == nullptr) return nullptr;
  FPages.push_back(std::move(page));
  return wizardPage;
}

void TConvertWizard::Build() {
  // The target page is named "DestSet" only when both type names contain "Set". If just one of
  // them does, it is named "Dest".
  const bool bothSets = FTypeOptions.SourceType.find("Set") != std::string::npos &&
                        FTypeOptions.DestType.find("Set") != std::string::npos;
  // Creation order is the order of FPages, which ShowPrevious uses for Back and SetSteps uses as
  // the step index.
  CreateSourcePages();
  FTargetPage = AddPage(FTypeOptions.DestType, bothSets ? "DestSet" : "Dest");
  CreateExtraPages();
  FSummaryPage = AddPage(FTypeOptions.DestType, "Summary");
  FConvertPage = AddPage(FTypeOptions.SourceType, "Convert");
  if (FTargetPage != nullptr) FTargetPage->OnNext = [this](TWizardPage* page) { TargetNext(page); };
  // Until the convert page is built, "Next" of the summary page says so.
  if (FSummaryPage != nullptr) FSummaryPage->OnNext = [this](TWizardPage* page) { Move(page, FConvertPage); };
  // Page(i) is never null here, because AddPage and AddPageOfClass append only TWizardPage
  // objects.
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    TWizardPage* page = Page(i);
    page->OnBack = [this](TWizardPage* p) { ShowPrevious(p); };
    page->OnClose = [this](TWizardPage* p) { CloseOthers(p); };
  }
  // The package must exist before BeforeAttach and AttachPackages attach its parts to the pages.
  // The session is created afterwards from a copy of the type options.
  FPackage = std::make_unique<TConvertUIPackage>(FFactory, FTypeOptions);
  BeforeAttach();
  AttachPackages();
  FSession = FFactory.CreateSession(FTypeOptions.Copy());
  PrepareSession();
  // The controllers come from this configuration, so Next handlers that read FConfiguration work
  // only once Build has reached this point.
  FConfiguration = std::make_unique<TConvertSessionViewConfiguration>(*FSession, *FPackage, FFactory, FManager);
  FSteps = FillStepList();
  // Every page receives the whole step list together with its own index.
  for (std::size_t i = 0; i < FPages.size(); ++i) Page(i)->SetSteps(FSteps, static_cast<int>(i));
  // This replaces the interim handler set above, now that the configuration exists.
  if (FSummaryPage != nullptr) FSummaryPage->OnNext = [this](TWizardPage* p) { SummaryNext(p); };
  // Save and close queries are forwarded only when the convert page implements TConvertPage.
  if (auto* run = dynamic_cast<TConvertPage*>(FConvertPage)) {
    run->OnSaveSession = [this] { FConfiguration->SaveSession(); };
    run->OnCloseQuery = [this] { return FConfiguration->QueryClose(); };
  }
}

TWizardPage* TConvertWizard::Page(std::size_t index) const {
  // An index past the end gives nullptr.
  return index < FPages.size() ? dynamic_cast<TWizardPage*>(FPages[index].get()) : nullptr;
}

TWizardPage* TConvertWizard::VisiblePage() const {
  // Returns the first visible page in creation order. When all pages are hidden it returns
  // nullptr, which also ends the loops in Run and LoadSession.
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    if (Page(i)->PageVisible()) return Page(i);
  }
  return nullptr;
}

void TConvertWizard::ShowFirst(TWizardPage* page) {
  // FClosed is cleared so that a wizard closed earlier can run again.
  FClosed = false;
  if (page != nullptr) page->ShowPage(nullptr);
}

void TConvertWizard::ShowSummary() {
  if (auto* summary = dynamic_cast<TSummaryPage*>(FSummaryPage)) summary->ShowSession(*FSession);
}

void TConvertWizard::Run(TWizardEventLoop& loop) {
  ShowFirst(Page(0));
  loop.RunUntil([this] { return FClosed || VisiblePage() == nullptr; });
}

void TConvertWizard::LoadSession(const std::string& fileName, TWizardEventLoop& loop) {
  TLog::GetGlobal().Info("Load session file: " + fileName);
  // The file is loaded before OpenLoadedSession chooses the first page.
  FConfiguration->LoadSessionFile(fileName);
  OpenLoadedSession();
  loop.RunUntil([this] { return FClosed || VisiblePage() == nullptr; });
}

void TConvertWizard::Move(TWizardPage* from, TWizardPage* to) {
  // `to` is null when its page was not built.
  if (to == nullptr) {
    CurrentUserPrompt().ShowMessage(kPageNotAvailableYet);
    return;
  }
  // The new page is shown before the old one hides, so ShowPage can place it where `from` stood.
  to->ShowPage(from);
  if (from != nullptr) from->HidePage();
}

void TConvertWizard::ShowPrevious(TWizardPage* page) {
  // The loop starts at 1 because the first page has no previous page. A page that is not in the
  // list does nothing.
  for (std::size_t i = 1; i < FPages.size(); ++i) {
    if (Page(i) == page) {
      Move(page, Page(i - 1));
      return;
    }
  }
}

void TConvertWizard::SummaryNext(TWizardPage* page) {
  Move(page, FConvertPage);
  auto* execute =
      dynamic_cast<TConvertSessionExecuteController*>(FConfiguration->Controller(TConvertSessionViewConfiguration::Execute));
  // The convert page has already been shown. Without a convert page or execute controller, no run
  // takes place.
  if (FConvertPage == nullptr || execute == nullptr) return;
  TDataConvertController* itemMap = FConfiguration->Controller(TConvertSessionViewConfiguration::ItemMap);
  // Both pointers are captured by value so the same end steps serve the normal path and the
  // raising path.
  const auto endRun = [execute, itemMap] {
    execute->EndRun();
    if (itemMap != nullptr) itemMap->AfterRun();
  };
  // SaveAll precedes BeginRun. Execute's boolean result is not used here, and the end steps follow
  // either way.
  FConfiguration->SaveAll();
  execute->BeginRun();
  try {
    execute->Execute();
  } catch (...) {
    // A raising run still gets EndRun and AfterRun before the exception propagates.
    endRun();
    throw;
  }
  endRun();
}

void TConvertWizard::CloseOthers(TWizardPage* page) {
  // If a ClosePage call comes back here through a page's OnClose, the nested call returns at once
  // instead of closing all pages again.
  if (FClosing) return;
  FClosing = true;
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    if (Page(i) != page) Page(i)->ClosePage();
  }
  FClosing = false;
  // FClosed ends the RunUntil loop.
  FClosed = true;
}

void TConvertWizard::AttachTo(std::size_t part, TWizardPage* page) {
  // A null page is skipped, so parts whose page was not built stay unattached.
  if (page != nullptr) FPackage->Part(static_cast<TConvertUIPackage::TPart>(part))->Attach(page);
}

void TConvertWizard::TargetNext(TWizardPage* page) {
  auto* dest = FConfiguration->Controller(TConvertSessionViewConfiguration::DestSet);
  auto* fieldMap = FConfiguration->Controller(TConvertSessionViewConfiguration::FieldMap);
  // A missing controller does not block. An invalid one keeps the current page.
  if ((dest != nullptr && !dest->IsValid()) || (fieldMap != nullptr && !fieldMap->IsValid())) return;
  // Commit saves the field map into the session before ShowSummary reads the session.
  if (fieldMap != nullptr) fieldMap->Commit();
  ShowSummary();
  Move(page, FSummaryPage);
}

// ---- T1To1Wizard ----

void T1To1Wizard::CreateSourcePages() {
  // The URL page is added only when SourceStoreType is exactly "Url".
  const bool withUrl = TypeOptions().SourceStoreType == "Url";
  if (withUrl) {
    FUrlPage = AddPageOfClass(kUrlPageClass);
    FUrl = dynamic_cast<TUrlSourcePage*>(FUrlPage);
    // FUrlPage stays set only when the page also implements TUrlSourcePage, so FUrl can be used
    // whenever FUrlPage is non-null.
    if (FUrl == nullptr) FUrlPage = nullptr;
    if (FUrlPage != nullptr) {
      FUrl->SetSourceType(TypeOptions().SourceType);
      FUrlPage->SetBackVisible(false);
      FUrlPage->OnNext = [this](TWizardPage* p) { UrlNext(p); };
    }
  }
  FSourcePage = AddPage(TypeOptions().SourceType, "Source");
  if (FSourcePage != nullptr) {
    // SourcePageHasBack receives whether a URL page precedes the source page.
    FSourcePage->SetBackVisible(SourcePageHasBack(FUrlPage != nullptr));
    FSourcePage->OnNext = [this](TWizardPage* p) { SourceNext(p); };
  }
}

std::vector<TWizardStep> T1To1Wizard::FillStepList() { return OneToOneSteps(FUrlPage != nullptr); }

void T1To1Wizard::AttachPackages() {
  AttachTo(TConvertUIPackage::Source, FSourcePage);
  AttachTo(TConvertUIPackage::Dest, TargetPage());
  AttachTo(TConvertUIPackage::FieldMap, TargetPage());
  AttachTo(TConvertUIPackage::RowsSelect, FSummaryPage);
  AttachTo(TConvertUIPackage::Misc, FSummaryPage);
  AttachTo(TConvertUIPackage::Preview, FSummaryPage);
  AttachTo(TConvertUIPackage::Execute, FConvertPage);
}

void T1To1Wizard::UrlNext(TWizardPage* page) {
  // FileReady may download again. A false result keeps the URL page showing.
  if (FUrl == nullptr || !FUrl->FileReady()) return;
  Move(page, FSourcePage);
  auto* sourceSet = dynamic_cast<T1ItemSourceSetController*>(
      Configuration().Controller(TConvertSessionViewConfiguration::SourceSet));
  // The source set receives the downloaded local file, and the file options keep the URL itself.
  if (sourceSet != nullptr) sourceSet->SetSourceFile(FUrl->LocalFile());
  if (auto* file = dynamic_cast<TFileSourceOptions*>(&Session().SourceSetOptions().SourceOptions())) {
    file->SourceUrl = FUrl->Url();
  }
}

void T1To1Wizard::SourceNext(TWizardPage* page) {
  auto* sourceSet = Configuration().Controller(TConvertSessionViewConfiguration::SourceSet);
  if (sourceSet != nullptr && !sourceSet->IsValid()) return;
  Move(page, TargetPage());
}

void T1To1Wizard::OpenLoadedSession() {
  if (FUrlPage != nullptr) {
    const auto* file = dynamic_cast<const TFileSourceOptions*>(&Session().SourceSetOptions().SourceOptions());
    // With a URL page, the loaded URL and file refill it and that page comes first, so the user
    // goes through UrlNext again.
    if (file != nullptr) FUrl->SetUrlAndFile(file->SourceUrl, file->GetFile());
    ShowFirst(FUrlPage);
    return;
  }
  // Without a URL page the summary is filled and shown, or the source page when no summary page
  // exists.
  ShowSummary();
  ShowFirst(FSummaryPage != nullptr ? FSummaryPage : FSourcePage);
}

// ---- TNTo1Wizard ----

void TNTo1Wizard::CreateSourcePages() {
  FSetPage = AddPage(TypeOptions().SourceType, "SourceSet");
  if (FSetPage != nullptr) {
    FSetPage->SetBackVisible(false);
    FSetPage->OnNext = [this](TWizardPage* p) { SourceSetNext(p); };
  }
  FFirstPage = AddPage(TypeOptions().SourceType, "SourceFirst");
  if (FFirstPage != nullptr) FFirstPage->OnNext = [this](TWizardPage* p) { SourceFirstNext(p); };
}

std::vector<TWizardStep> TNTo1Wizard::FillStepList() { return NToOneSteps(FFirstPage != nullptr); }

void TNTo1Wizard::AttachPackages() {
  // The Source part is split: its choice part goes to the set page and its first-source part to
  // the first page. If the part is not a TNItemSourceSetUIPackage, neither is attached.
  if (auto* set = dynamic_cast<TNItemSourceSetUIPackage*>(Package().Part(TConvertUIPackage::Source))) {
    if (FSetPage != nullptr && set->ChoicePackage() != nullptr) set->ChoicePackage()->Attach(FSetPage);
    if (FFirstPage != nullptr && set->FirstSourcePackage() != nullptr) set->FirstSourcePackage()->Attach(FFirstPage);
  }
  AttachTo(TConvertUIPackage::Dest, TargetPage());
  AttachTo(TConvertUIPackage::FieldMap, TargetPage());
  AttachTo(TConvertUIPackage::Misc, FSummaryPage);
  AttachTo(TConvertUIPackage::RowsSelect, FSummaryPage);
  AttachTo(TConvertUIPackage::Preview, FSummaryPage);
  AttachTo(TConvertUIPackage::Execute, FConvertPage);
}

void TNTo1Wizard::PrepareSession() {
  TDestSetOptions& dest = Session().DestSetOptions();
  if (dest.HasDestOptions()) dest.DestOptions().MarkNTo1Item(true, false);
}

void TNTo1Wizard::SourceSetNext(TWizardPage* page) {
  auto* sourceSet = dynamic_cast<TNItemSourceSetController*>(
      Configuration().Controller(TConvertSessionViewConfiguration::SourceSet));
  if (sourceSet == nullptr) return;
  // The choice is committed before the set is validated. An invalid set keeps the page, with the
  // choice already committed.
  if (sourceSet->ChoiceController() != nullptr) sourceSet->ChoiceController()->Commit();
  if (!sourceSet->IsValid()) return;
  sourceSet->PrepareFirstSource();
  sourceSet->Commit();
  // Without a first-source page the wizard goes straight to the target page.
  Move(page, FFirstPage != nullptr ? FFirstPage : TargetPage());
}

void TNTo1Wizard::SourceFirstNext(TWizardPage* page) {
  auto* sourceSet = Configuration().Controller(TConvertSessionViewConfiguration::SourceSet);
  if (sourceSet != nullptr && !sourceSet->IsValid()) return;
  Move(page, TargetPage());
}

void TNTo1Wizard::OpenLoadedSession() {
  ShowSummary();
  ShowFirst(FSummaryPage != nullptr ? FSummaryPage : FSetPage);
}

}  // namespace corvina
