/*
 * Implements the item map base and the many-to-one selection. The base's saving and loading do
 * nothing, and its comparison returns true for any other model. The many-to-one map readies source
 * item index and tells the destination options whether that item opens or closes the run.
 */
#include "model/ItemMapOptions.h"

#include "base/Errors.h"
#include "model/DestOptions.h"
#include "model/SourceSetOptions.h"

namespace corvina {

void TItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  (void)fileName;
  (void)section;
}

void TItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  (void)fileName;
  (void)section;
}

bool TItemMapOptions::IsSame(const TDataConvertModel& other) const {
  (void)other;
  return true;
}

std::int32_t TItemMapOptions::ItemCount() const {
  // The error names the concrete class through ClassName, so a subclass's message tells which map
  // lacked its set.
  if (FSourceSet == nullptr) throw Error(ClassName() + " has no source set");
  return FSourceSet->ItemCount();
}

void TNTo1ItemMapOptions::SelectItem(std::int32_t index) {
  if (SourceSet() == nullptr || DestSet() == nullptr)
    throw Error("TNTo1ItemMapOptions has no source or destination set");
  SourceSet()->PrepareItem(index);
  // For a run of 3 items, index 0 is marked first and index 2 last; with a single item, index 0 is
  // both.
  DestSet()->DestOptions().MarkNTo1Item(index == 0, index + 1 == ItemCount());
}

}  // namespace corvina
