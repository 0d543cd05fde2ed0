/*
 * Prepares a destination for a run and keeps its N-to-1 marks. A set owns one destination's
 * options and forwards each of its overrides except ClassName to them. Every forward goes through
 * DestOptions(), which raises while the set has no options.
 */
#include "model/DestOptions.h"

#include "base/Errors.h"

namespace corvina {

// ---- TDestOptions ----

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

void TDestOptions::PrepareConvert() {
  // Refreshes derived state first, then chooses the writer.
  Changed();
  ChooseWriter();
}

void TDestOptions::MarkNTo1Item(bool first, bool last) {
  FIsNTo1Part = true;
  FIsFirstItem = first;
  FIsLastItem = last;
}

// ---- TDestSetOptions ----

TDestSetOptions::TDestSetOptions(std::string destType) : FDestType(std::move(destType)) {}
TDestSetOptions::~TDestSetOptions() = default;

TDestOptions& TDestSetOptions::DestOptions() const {
  if (!FDestOptions) throw Error(ClassName() + " has no destination options for the type \"" + FDestType + "\"");
  return *FDestOptions;
}

void TDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  DestOptions().SaveToFile(fileName, section);
}

void TDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  DestOptions().LoadFromFile(fileName, section);
  // Runs after loading so that derived state matches the loaded keys.
  DestOptions().Changed();
}

bool TDestSetOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestSetOptions*>(&other);
  // A different class or a different destination type is unequal before any options are compared.
  // Either side without options raises.
  return o != nullptr && FDestType == o->FDestType && DestOptions().IsSame(o->DestOptions());
}

void TDestSetOptions::Changed() { DestOptions().Changed(); }

std::string TDestSetOptions::Describe() const { return DestOptions().Describe(); }

void TDestSetOptions::CheckSavable() const { DestOptions().CheckSavable(); }

std::string TDestSetOptions::Description() const { return DestOptions().Description(); }

}  // namespace corvina
