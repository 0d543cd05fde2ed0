/*
 * Builds the conversion wizard's part packages and controllers through the factory and connects
 * them to the session and to each other. TConvertUIPackage fills its eight slots in kPackageParts
 * order and puts a plain TPartUIPackage in any slot the factory returns nothing for, so its slots
 * are never null. TConvertSessionViewConfiguration's constructor runs in a fixed order: it makes
 * the save/load agent, creates the controllers, wires change notices, adds the non-null
 * controllers to the form mapper, hands each one its part of the session's options, then binds
 * controller i to package part i. Controller slots can stay null, so every use of Controller() is
 * checked first.
 */
#include "ui/wizard/logic/ViewConfiguration.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/RttiUtil.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "ui/wizard/logic/WizardFactory.h"

namespace corvina {

namespace {

// Index i follows TConvertUIPackage::TPart (Source, Dest, ItemMap, FieldMap, Preview, RowsSelect,
// Execute, Misc), so Part(i) returns the package made from entry i.
constexpr std::array<TWizardPart, TConvertUIPackage::kPartCount> kPackageParts{
    TWizardPart::SourceAreaPackage, TWizardPart::DestAreaPackage,   TWizardPart::ItemMapPackage,
    TWizardPart::FieldMapPackage,   TWizardPart::PreviewPackage,    TWizardPart::RowsSelectPackage,
    TWizardPart::ExecutePackage,    TWizardPart::MiscPackage};

// Same order as kPackageParts and the TController enum; BindPackages pairs controller i with
// package part i, so reordering one array without the other mismatches the pairs.
constexpr std::array<TWizardPart, TConvertUIPackage::kPartCount> kControllerParts{
    TWizardPart::SourceSetController, TWizardPart::DestSetController,    TWizardPart::ItemMapController,
    TWizardPart::FieldMapController,  TWizardPart::PreviewController,    TWizardPart::RowsSelectController,
    TWizardPart::ExecuteController,   TWizardPart::MiscController};

}  // namespace

// ---- TConvertUIPackage ----

TConvertUIPackage::TConvertUIPackage(TWizardObjectFactory& factory, const TConvertTypeOptions& typeOptions) {
  for (std::size_t i = 0; i < kPartCount; ++i) {
    std::unique_ptr<TObject> made = factory.NewPart(kPackageParts[i], typeOptions);
    if (made) {
      // The factory's object is cast to TPartUIPackage and then creates its own sub-parts with the
      // same factory.
      FParts[i] = TRttiUtil::CastTo<TPartUIPackage>(std::move(made), "TPartUIPackage");
      FParts[i]->CreateParts(factory);
    } else {
      // A placeholder package keeps the slot non-null, so Attach and Part never dereference
      // nothing.
      FParts[i] = std::make_unique<TPartUIPackage>();
    }
  }
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Attach(TObject* page) {
  // Parts attach in slot order, which is kPackageParts order.
  for (const auto& part : FParts) part->Attach(page);
}

// ---- TConvertSessionFormMapper ----

void TConvertSessionFormMapper::LoadAll() {
  // Controllers load in the order they were added, which is enum order with null slots skipped.
  for (TDataConvertController* controller : FControllers) controller->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveAll() {
  for (TDataConvertController* controller : FControllers) controller->SaveSessionOptions();
}

// std::all_of stops at the first controller that is not valid, so later controllers' IsValid is
// not called; with no controllers the result is true.
bool TConvertSessionFormMapper::ValidateAll() {
  return std::all_of(FControllers.begin(), FControllers.end(),
                     [](TDataConvertController* controller) { return controller->IsValid(); });
}

// ---- TConvertSessionViewConfiguration ----

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TWizardObjectFactory& factory,
                                                                   TSessionManager& manager)
    : FSession(session), FPackage(package) {
  FAgent = std::make_unique<TConvertSessionSaveLoadAgent>(FSession, FFormMapper, manager);
  // Controllers must exist before WireChanges and HandOutOptions look them up; a later step finds
  // nothing for a slot the factory left null.
  CreateControllers(factory);
  WireChanges();
  for (const auto& controller : FControllers) {
    if (controller) FFormMapper.Add(controller.get());
  }
  // Options are handed out before BindPackages, so each controller already has its options when it
  // is bound to its package part.
  HandOutOptions();
  BindPackages();
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::CreateControllers(TWizardObjectFactory& factory) {
  const TConvertTypeOptions& type = FSession.TypeOptions();
  for (std::size_t i = 0; i < FControllers.size(); ++i) {
    // A null result leaves the slot null, and the controller is then skipped everywhere.
    std::unique_ptr<TObject> made = factory.NewPart(kControllerParts[i], type);
    if (made) FControllers[i] = TRttiUtil::CastTo<TDataConvertController>(std::move(made), "TDataConvertController");
    if (FControllers[i]) FControllers[i]->CreateParts(factory);
  }
  if (auto* sourceSet = Controller(SourceSet)) {
    // A one-to-one session gives the source set its source type as is; any other session gives
    // SetBaseType of it.
    const std::string sourceType =
        type.IsOneToOne() ? type.SourceType : TConvertTypeOptions::SetBaseType(type.SourceType);
    sourceSet->CreateSubControllers(factory, sourceType);
  }
  // Destination sub-controllers are made only when the destination type contains no "Set": "Table"
  // gets them, any name containing "Set" does not.
  if (auto* destSet = Controller(DestSet); destSet != nullptr && type.DestType.find("Set") == std::string::npos) {
    destSet->CreateSubControllers(factory, type.DestType);
  }
}

void TConvertSessionViewConfiguration::WireChanges() {
  // The target list is copied into a vector because an initializer_list's array does not outlive
  // this call; the targets are looked up again on each notice, and null ones are skipped.
  const auto tell = [this](std::initializer_list<TController> targets, void (TDataConvertController::*notice)()) {
    return [this, targets = std::vector<TController>(targets), notice](TObject*) {
      for (const TController target : targets) {
        if (TDataConvertController* controller = Controller(target)) (controller->*notice)();
      }
    };
  };
  if (auto* c = Controller(SourceSet)) {
    auto others = tell({DestSet, ItemMap, FieldMap, Preview}, &TDataConvertController::SourceChanged);
    // The target page proposes tables and matches columns from the columns and sample rows.
    c->SetOnChange([this, others](TObject* sender) {
      // The sample is read before the other controllers hear SourceChanged, so they see the new
      // columns and rows.
      SampleSource();
      others(sender);
    });
  }
  // A destination change reaches only the item map and the field map; the preview is told through
  // the field map's own change.
  if (auto* c = Controller(DestSet)) c->SetOnChange(tell({ItemMap, FieldMap}, &TDataConvertController::DestChanged));
  // Only a field map change sends MappingChanged, and only the preview receives it.
  if (auto* c = Controller(FieldMap)) c->SetOnChange(tell({Preview}, &TDataConvertController::MappingChanged));
}

// Returns without reading when there are no source options, the source is not a file source, the
// path is empty or it is not a regular file.
void TConvertSessionViewConfiguration::SampleSource() {
  TSourceSetOptions& set = FSession.SourceSetOptions();
  if (!set.HasSourceOptions()) return;
  auto* file = dynamic_cast<TFileSourceOptions*>(&set.SourceOptions());
  if (file == nullptr) return;
  const std::string path = file->GetFile();
  // The error_code overload keeps a failing file system query from throwing; it just counts as no
  // regular file.
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
  file->ReadSample();
}

void TConvertSessionViewConfiguration::HandOutOptions() {
  TSourceSetOptions& sourceSet = FSession.SourceSetOptions();
  TDestSetOptions& destSet = FSession.DestSetOptions();
  if (auto* c = Controller(SourceSet)) c->SetOptions(&sourceSet);
  if (auto* c = Controller(DestSet)) {
    c->SetOptions(&destSet);
    c->SetSourceSetOptions(&sourceSet);
  }
  if (auto* c = Controller(ItemMap)) c->SetOptions(&FSession.ItemMapOptions());
  // The field map and preview get the single destination and source options, or nullptr while the
  // set has none.
  for (const TController single : {FieldMap, Preview}) {
    if (auto* c = Controller(single)) {
      c->SetOptions(destSet.HasDestOptions() ? &destSet.DestOptions() : nullptr);
      c->SetSourceSetOptions(sourceSet.HasSourceOptions() ? &sourceSet.SourceOptions() : nullptr);
    }
  }
  if (auto* c = Controller(RowsSelect)) c->SetOptions(&FSession.RowsSelectOptions());
  if (auto* c = Controller(Execute)) c->SetSession(&FSession);
  if (auto* c = Controller(Misc)) c->SetOptions(&FSession.MiscOptions());
}

void TConvertSessionViewConfiguration::BindPackages() {
  // The execution package's per-item grid of a set source comes with the run page.
  for (std::size_t i = 0; i < FControllers.size(); ++i) {
    // The enum cast depends on TController and TPart having the same order and count.
    if (FControllers[i]) FControllers[i]->Bind(FPackage.Part(static_cast<TConvertUIPackage::TPart>(i)));
  }
}

void TConvertSessionViewConfiguration::LoadSessionFile(const std::string& fileName) {
  FSession.LoadFromFile(fileName);
  // The session must read the file first, because LoadAll fills each controller from the session's
  // options.
  FFormMapper.LoadAll();
}

}  // namespace corvina
