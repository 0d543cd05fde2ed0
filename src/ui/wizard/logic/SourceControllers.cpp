/*
 * Controllers that move values between wizard views and source options. The text source controller
 * owns a file-choice and a parse sub-controller; the folder controller scans a folder into its
 * options; the one-item and N-item set controllers build their sub-controllers through the wizard
 * factory. In each, SetOptions hands every sub-controller its part of the options and
 * InitUIForSubControllers binds their UI packages and wires change callbacks to the parent's
 * notification. Options and packages are converted to their expected types through OptionsAs and
 * PackageAs, which take the type names.
 */
#include "ui/wizard/logic/SourceControllers.h"

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TxtSourceOptions.h"
#include "text/BlockTextReader.h"
#include "text/LineTextParser.h"
#include "ui/wizard/logic/SourceViews.h"
#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

namespace {

template <class T>
std::unique_ptr<T> ControllerAs(std::unique_ptr<TObject> object, const char* wanted) {
  // Hands ownership to TRttiUtil::CastTo together with the name of the type it must be.
  return TRttiUtil::CastTo<T>(std::move(object), wanted);
}

}  // namespace

// ---- TTxtFileChoiceController ----

TTxtFileChoiceView* TTxtFileChoiceController::FileView() const { return static_cast<TTxtFileChoiceView*>(View()); }

void TTxtFileChoiceController::InitUI() {
  // The view comes from the part's package, which must be a TTxtFileChoiceUIPackage.
  SetView(PackageAs<TTxtFileChoiceUIPackage>(Package(), "TPartUIPackage", "TTxtFileChoiceUIPackage").CreateView());
}

void TTxtFileChoiceController::DoSaveSessionOptions() {
  // Only the file name is stored from this view.
  OptionsAs<TTxtFileChoiceOptions>(Options(), "TTxtFileChoiceOptions").SourceFile = FileView()->FileName();
}

void TTxtFileChoiceController::DoLoadSessionOptions() {
  FileView()->SetFileName(OptionsAs<TTxtFileChoiceOptions>(Options(), "TTxtFileChoiceOptions").SourceFile);
}

// ---- TTxtParseController ----

TTxtParseView* TTxtParseController::ParseView() const { return static_cast<TTxtParseView*>(View()); }

void TTxtParseController::InitUI() {
  SetView(PackageAs<TTxtParseUIPackage>(Package(), "TPartUIPackage", "TTxtParseUIPackage").CreateView());
}

void TTxtParseController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TTxtParseOptions>(Options(), "TTxtParseOptions");
  // The view's values are read once; delimiter and quote texts are converted to their option
  // forms.
  const TTxtParseValues values = ParseView()->Values();
  options.FileName = values.FileName;
  options.EncodingName = values.EncodingName;
  options.StartRow = values.StartRow;
  options.Header = values.Header;
  options.MultiLine = values.MultiLine;
  options.Delimiter = TTxtParseOptions::TextToDelimiter(values.DelimiterText);
  options.QuotedBy = TTxtParseOptions::TextToQuote(values.QuoteText);
  options.ColumnCount = values.ColumnCount;
}

void TTxtParseController::DoLoadSessionOptions() {
  const auto& options = OptionsAs<TTxtParseOptions>(Options(), "TTxtParseOptions");
  TTxtParseValues values;
  values.FileName = options.FileName;
  // Stored values are normalised for display: an empty encoding shows as auto-detect, a start row
  // below 1 as 1, a quote of 0 as empty text and a non-positive column count as 0.
  values.EncodingName = options.EncodingName.empty() ? TTxtParseOptions::kAutoDetect : options.EncodingName;
  values.StartRow = options.StartRow < 1 ? 1 : options.StartRow;
  values.Header = options.Header;
  values.MultiLine = options.MultiLine;
  values.DelimiterText = TTxtParseOptions::DelimiterToText(options.Delimiter);
  values.QuoteText = options.QuotedBy == 0 ? std::string() : CharToUtf8(options.QuotedBy);
  values.ColumnCount = options.ColumnCount > 0 ? options.ColumnCount : 0;
  ParseView()->SetValues(values);
}

// ---- TTxtSourceController ----

TTxtSourceController::TTxtSourceController() : FSetType(kSetType1To1) {
  auto fileChoice = std::make_unique<TTxtFileChoiceController>();
  auto parse = std::make_unique<TTxtParseController>();
  // Raw pointers are taken before ownership moves into the sub-controller list, so the typed
  // sub-controllers stay reachable.
  FFileChoice = fileChoice.get();
  FParse = parse.get();
  AddSubController(std::move(fileChoice));
  AddSubController(std::move(parse));
}

TTxtSourceController::~TTxtSourceController() = default;

void TTxtSourceController::SetSetType(const std::string& setType) {
  FSetType = setType;
  // A 1-to-1 set keeps the file choice; any other set type detaches it once, and later calls
  // return here because FDroppedFileChoice is already set.
  if (FSetType == kSetType1To1 || FDroppedFileChoice) return;
  // Kept for showing the file, out of saving, loading and validating.
  FDroppedFileChoice.reset(static_cast<TTxtFileChoiceController*>(TakeSubController(FFileChoice).release()));
}

void TTxtSourceController::SetOptions(TObject* options) {
  TDataConvertController::SetOptions(options);
  auto& source = OptionsAs<TTxtSourceOptions>(options, "TTxtSourceOptions");
  // Both parts get pieces of the same source options, through the pointers, whether or not the
  // file choice is still a sub-controller.
  FFileChoice->SetOptions(&source.FileChoice());
  FParse->SetOptions(&source.ParseOptions());
}

void TTxtSourceController::InitUIForSubControllers() {
  auto& package = PackageAs<TTxtSourceUIPackage>(Package(), "TPartUIPackage", "TTxtSourceUIPackage");
  FFileChoice->Bind(&package.FileChoicePackage());
  FParse->Bind(&package.ParsePackage());
  // A file change goes through FileChanged; a parse change is passed straight on.
  FFileChoice->SetOnChange([this](TObject* sender) { FileChanged(sender); });
  FParse->SetOnChange([this](TObject* sender) { NotifyChanged(sender); });
}

void TTxtSourceController::FileChanged(TObject* sender) {
  const std::string file = FFileChoice->FileView()->FileName();
  // The source name, the file's base name, is only set when the options are TTxtSourceOptions.
  if (auto* source = dynamic_cast<TTxtSourceOptions*>(Options())) source->SourceName = TBlockTextReader::BaseName(file);
  // The parse view reloads the file before the change is reported to listeners.
  FParse->ParseView()->LoadFile(file);
  NotifyChanged(sender);
}

void TTxtSourceController::ChooseFile(const std::string& fileName) {
  // Does nothing while the file choice has no view yet.
  if (FFileChoice->FileView() == nullptr) return;
  FFileChoice->FileView()->SetFileName(fileName);
}

// ---- TFolderChoiceController ----

struct TFolderChoiceController::TScan {
  TFolderScanResult Result;
};

TFolderChoiceView* TFolderChoiceController::FolderView() const { return static_cast<TFolderChoiceView*>(View()); }

void TFolderChoiceController::InitUI() {
  SetView(PackageAs<TFolderChoiceUIPackage>(Package(), "TPartUIPackage", "TFolderChoiceUIPackage").CreateView());
  // The view's scan request runs Scan, which stores the current view values first.
  FolderView()->OnScan = [this] { return Scan().Result; };
  // Clearing the shown scan marks the folder unscanned, so DoValidate scans again.
  FolderView()->OnScanCleared = [this] { FScanned = false; };
}

TFolderChoiceController::TScan TFolderChoiceController::Scan() {
  // Saving first makes the scan use the folder and filter now on screen.
  DoSaveSessionOptions();
  auto& options = OptionsAs<TFolderChoiceOptions>(Options(), "TFolderChoiceOptions");
  options.Scan();
  FScanned = true;
  // The result holds the file count and the first file found.
  return {{options.FileCount(), options.FirstFile()}};
}

void TFolderChoiceController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TFolderChoiceOptions>(Options(), "TFolderChoiceOptions");
  const TFolderChoiceValues values = FolderView()->Values();
  options.DataFolder = values.DataFolder;
  options.Filter = values.Filter;
  options.Recursive = values.Recursive;
  options.FileNameAsColumn = values.FileNameAsColumn;
  options.WithoutFileExt = values.WithoutFileExt;
  options.MoveFiles = values.MoveFiles;
  options.MoveToFolder = values.MoveToFolder;
}

void TFolderChoiceController::DoLoadSessionOptions() {
  const auto& options = OptionsAs<TFolderChoiceOptions>(Options(), "TFolderChoiceOptions");
  TFolderChoiceValues values;
  values.DataFolder = options.DataFolder;
  values.Filter = options.Filter;
  values.Recursive = options.Recursive;
  values.FileNameAsColumn = options.FileNameAsColumn;
  values.WithoutFileExt = options.WithoutFileExt;
  values.MoveFiles = options.MoveFiles;
  values.MoveToFolder = options.MoveToFolder;
  FolderView()->SetValues(values);
  // Loading the options scanned the folder.
  FScanned = true;
  // Shows the scan the options already hold, without scanning again.
  FolderView()->ShowScan({options.FileCount(), options.FirstFile()});
  if (values.DataFolder.empty()) FolderView()->ReportBlankFolder();
}

bool TFolderChoiceController::DoValidate() {
  // Scans only when no scan is current; validation then passes only with at least one file.
  if (!FScanned) FolderView()->ShowScan(Scan().Result);
  if (OptionsAs<TFolderChoiceOptions>(Options(), "TFolderChoiceOptions").FileCount() > 0) return true;
  FolderView()->FocusFolder();
  return false;
}

// ---- T1ItemSourceSetController ----

void T1ItemSourceSetController::CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType) {
  // The factory's part must be a TDataConvertController.
  AddSubController(ControllerAs<TDataConvertController>(factory.NewSourcePart(TSourcePart::Controller, sourceType),
                                                        "TDataConvertController"));
}

TTxtSourceController* T1ItemSourceSetController::SourceController() const {
  // Null when there is no sub-controller or the first one is not a text source controller.
  return SubControllers().empty() ? nullptr : dynamic_cast<TTxtSourceController*>(SubControllers().front().get());
}

void T1ItemSourceSetController::SetOptions(TObject* options) {
  TDataConvertController::SetOptions(options);
  auto& set = OptionsAs<TSourceSetOptions>(options, "TSourceSetOptions");
  // Every sub-controller gets the same source options.
  for (const auto& sub : SubControllers()) sub->SetOptions(&set.SourceOptions());
}

void T1ItemSourceSetController::InitUIForSubControllers() {
  for (const auto& sub : SubControllers()) {
    // Each sub-controller binds to the set's own package.
    sub->Bind(Package());
    sub->SetOnChange([this](TObject* sender) { NotifyChanged(sender); });
  }
}

void T1ItemSourceSetController::SetSourceFile(const std::string& fileName) {
  if (TTxtSourceController* source = SourceController()) source->ChooseFile(fileName);
}

// ---- TNItemSourceSetController ----

void TNItemSourceSetController::CreateSubControllers(TWizardObjectFactory& factory, const std::string& sourceType) {
  // The choice controller is added first, then the source controller.
  auto choice = ControllerAs<TDataConvertController>(factory.NewSourcePart(TSourcePart::ChoiceController, sourceType),
                                                     "TDataConvertController");
  FChoice = choice.get();
  AddSubController(std::move(choice));
  auto source = factory.NewSourcePart(TSourcePart::Controller, sourceType);
  // Only a text source controller receives the set type and is added as a sub-controller.
  if (auto* txt = dynamic_cast<TTxtSourceController*>(source.get())) {
    // The set type is applied before options and binding, so a non-1-to-1 set has already detached
    // the file choice.
    txt->SetSetType(FSetType);
    FSource = txt;
    AddSubController(ControllerAs<TDataConvertController>(std::move(source), "TDataConvertController"));
  }
}

void TNItemSourceSetController::SetOptions(TObject* options) {
  TDataConvertController::SetOptions(options);
  auto& set = OptionsAs<TNItemSourceSetOptions>(options, "TNItemSourceSetOptions");
  if (FChoice != nullptr) FChoice->SetOptions(&set.ChoiceOptions());
  if (FSource != nullptr) FSource->SetOptions(&set.SourceOptions());
}

void TNItemSourceSetController::InitUIForSubControllers() {
  auto& package = PackageAs<TNItemSourceSetUIPackage>(Package(), "TPartUIPackage", "TNItemSourceSetUIPackage");
  if (FChoice != nullptr) {
    FChoice->Bind(package.ChoicePackage());
    FChoice->SetOnChange([this](TObject* sender) { ChoiceChanged(sender); });
  }
  if (FSource != nullptr) {
    FSource->Bind(package.FirstSourcePackage());
    FSource->SetOnChange([this](TObject* sender) { NotifyChanged(sender); });
  }
}

void TNItemSourceSetController::ChoiceChanged(TObject* sender) {
  auto* folder = dynamic_cast<TFolderChoiceOptions*>(FChoice->Options());
  // The first file of a folder, made absolute, becomes the source file; a folder with none leaves
  // the source as it is.
  if (FSource != nullptr && folder != nullptr && !folder->FirstFile().empty()) {
    FSource->ChooseFile(folder->AbsoluteName(folder->FirstFile()));
  }
  NotifyChanged(sender);
}

void TNItemSourceSetController::PrepareFirstSource() {
  // The page detects the layout of the first file first; the sample is read with it.
  if (FChoice != nullptr) ChoiceChanged(nullptr);
  // ChoiceChanged(nullptr) above has already notified listeners with no sender before the options
  // prepare the first source.
  OptionsAs<TNItemSourceSetOptions>(Options(), "TNItemSourceSetOptions").PrepareFirstSource();
}

}  // namespace corvina
