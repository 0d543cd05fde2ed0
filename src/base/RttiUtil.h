#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Object.h"

namespace corvina {

// Creates objects by their qualified name ("UMysqlWriter.TMysqlWriter"). Classes are made
// reachable by explicit RegisterClass calls made at start-up; static self-registration is avoided
// because the linker may drop unreferenced objects from the static library.
class TRttiUtil {
 public:
  // Constructors a class offers to creation by name; a class fills the ones it has.
  struct TConstructors {
    std::function<std::unique_ptr<TObject>()> Create;
    std::function<std::unique_ptr<TObject>(TObject* owner)> CreateComponent;
    // Constructors taking one or two words (types, file names) for the factories' kind objects.
    std::function<std::unique_ptr<TObject>(const std::string&)> CreateWith1;
    std::function<std::unique_ptr<TObject>(const std::string&, const std::string&)> CreateWith2;
  };

  // Registers T under the qualified name with every constructor T has of the forms above.
  // Registering a name again replaces the earlier entry.
  template <class T>
  static void RegisterClass(const std::string& qualifiedName) {
    static_assert(std::is_base_of_v<TObject, T>, "classes created by name derive from TObject");
    TConstructors ctors;
    if constexpr (std::is_default_constructible_v<T>) ctors.Create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_constructible_v<T, TObject*>)
      ctors.CreateComponent = [](TObject* owner) { return std::make_unique<T>(owner); };
    if constexpr (std::is_constructible_v<T, const std::string&>)
      ctors.CreateWith1 = [](const std::string& a) { return std::make_unique<T>(a); };
    if constexpr (std::is_constructible_v<T, const std::string&, const std::string&>)
      ctors.CreateWith2 = [](const std::string& a, const std::string& b) { return std::make_unique<T>(a, b); };
    RegisterConstructors(qualifiedName, std::move(ctors));
  }
  static void RegisterConstructors(const std::string& qualifiedName, TConstructors ctors);
  static bool IsRegistered(const std::string& qualifiedName);

  // An unregistered name is logged at error level and raises "Can not find class type: " + name.
  // The words are passed to the constructor taking that many words.
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName,
                                               const std::vector<std::string>& words = {});
  static std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner);

  // Raises "Cast Error: TObject to <expected>, Real type: <class name>" when the object is not a T.
  template <class T>
  static std::unique_ptr<T> CastTo(std::unique_ptr<TObject> object, const std::string& expectedClassName) {
    if (auto* typed = dynamic_cast<T*>(object.get())) {
      object.release();
      return std::unique_ptr<T>(typed);
    }
    RaiseCastError(object.get(), expectedClassName);
  }

  // CreateObject followed by CastTo.
  template <class T>
  static std::unique_ptr<T> CreateAs(const std::string& qualifiedName, const std::string& expectedClassName,
                                     const std::vector<std::string>& words = {}) {
    return CastTo<T>(CreateObject(qualifiedName, words), expectedClassName);
  }

  // "U" + name + "." + "T" + name: the qualified name of a class named without its "T".
  static std::string QualifiedName(const std::string& bareName);
  // The same for a class name with its "T" ("TTxtReader" gives "UTxtReader.TTxtReader").
  static std::string QualifiedNameOfClass(const std::string& className);

 private:
  [[noreturn]] static void RaiseNotFound(const std::string& qualifiedName);
  [[noreturn]] static void RaiseCastError(const TObject* object, const std::string& expectedClassName);
};

}  // namespace corvina
