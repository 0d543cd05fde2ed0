#pragma once

#include <memory>
#include <string>

#include "model/ConvertSession.h"
#include "platform/IniFile.h"

namespace corvina::test {

// A session of one text option in the "Load" section: enough for the code that saves, loads and
// asks about sessions without knowing their options.
class TTestTaskSession final : public TTaskSession {
 public:
  explicit TTestTaskSession(std::string defaultExt = "ldr") {
    ApplyFileSetting({"", "Load File(*.ldr)|*.ldr", std::move(defaultExt), "Load"});
  }

  void LoadFromFile(const std::string& fileName) override {
    TTaskSession::LoadFromFile(fileName);
    Value = TMyIniFile(fileName).ReadString("Load", "Value", "");
  }
  bool IsSame(const TTaskSession& other) const override {
    const auto* o = dynamic_cast<const TTestTaskSession*>(&other);
    return o != nullptr && o->Value == Value;
  }
  void SaveOptions(const std::string& fileName) override { TIniFile(fileName).WriteString("Load", "Value", Value); }
  bool IsBlank() const override { return FileName().empty() && Value.empty(); }
  std::unique_ptr<TTaskSession> CreateBlankTwin() const override {
    return std::make_unique<TTestTaskSession>(DefaultExt());
  }
  std::string Description() const override { return "From : " + Value + "\r\nTo : shop.orders"; }

  std::string Value;
};

}  // namespace corvina::test
