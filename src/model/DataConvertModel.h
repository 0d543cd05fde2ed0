#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Object.h"

namespace corvina {

class TIniFile;

// Base of every persisted option object: saved to and loaded from one section of a session file.
class TDataConvertModel : public TObject {
 public:
  virtual void SaveToFile(const std::string& fileName, const std::string& section) const = 0;
  // Keys missing from the section take the class's defaults.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // The other object is of the same class; texts compare case-sensitively.
  virtual bool IsSame(const TDataConvertModel& other) const = 0;
  // Brings derived state up to date after the fields changed (after loading, after an edit).
  virtual void Changed() {}
  virtual std::string Describe() const { return "DataConvertModel class " + ClassName(); }
  // Raises when a field could not be written so that it reads back the same; a session runs this
  // on every option object before it writes anything.
  virtual void CheckSavable() const {}
  std::string ClassName() const override { return "TDataConvertModel"; }

  // The first of "[load]", "[unload]", "[import]", "[export]", "[convert]" found anywhere in the
  // file (in that order, without regard to case), as "Load" ... "Convert"; empty when none.
  static std::string DetectSectionName(const std::string& fileName);
};

// The persistence conventions every option class follows. Reading goes through TMyIniFile and
// writing through TIniFile, both on the file name expanded to a full path.
namespace model_ini {

std::string FullPath(const std::string& fileName);

// Texts default to empty; when the current key is empty the older key is read instead.
std::string ReadText(const TIniFile& ini, std::string_view section, std::string_view key,
                     std::string_view olderKey = {});
// Decimal text; a value that is not an integer, or a missing key, reads as the default.
std::int32_t ReadInt(const TIniFile& ini, std::string_view section, std::string_view key, std::int32_t defaultValue,
                     std::string_view olderKey = {});
// A whole number from minValue to maxValue; a missing or empty key reads as the default. Any other
// value is refused, naming the file, the key and the value: it decides which rows are loaded or
// how, and must never be taken for something else.
std::int32_t ReadIntInRange(const TIniFile& ini, std::string_view section, std::string_view key,
                            std::int32_t defaultValue, std::int32_t minValue, std::int32_t maxValue);
// Written "1"/"0" by the INI writer; any non-zero integer reads as true; missing keys the default.
bool ReadBool(const TIniFile& ini, std::string_view section, std::string_view key, bool defaultValue,
              std::string_view olderKey = {});

// Writes a text so that it reads back the same: the INI writer quotes values that would lose
// blanks or quotes, and line breaks, which cannot be stored in a line, become blanks.
void WriteText(TIniFile& ini, std::string_view section, std::string_view key, std::string_view value);
// The text as WriteText stores it (line breaks as blanks).
std::string SingleLine(std::string_view value);

// A boolean written as text: "-1" for true, "0" for false.
std::string BoolText(bool value);
// A boolean text: integers (non-zero true) and "true"/"false" in any case; anything else the default.
bool TextToBool(std::string_view text, bool defaultValue);

}  // namespace model_ini

}  // namespace corvina
