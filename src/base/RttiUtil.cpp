/*
 * Keeps a registry from qualified class names to constructor sets and builds objects from it.
 * RegisterConstructors stores entries in a function-local map. CreateObject picks a constructor by
 * the number of words, and CreateComponent picks the one taking an owner. Both log and throw Error
 * for an unknown name. QualifiedName builds names of the form "U<name>.T<name>" from a bare name,
 * and QualifiedNameOfClass does the same from a class name.
 */
#include "base/RttiUtil.h"

#include <map>

#include "base/Errors.h"
#include "base/Log.h"

namespace corvina {

namespace {

// A function-local static is constructed on first use, so registration calls at start-up never
// meet an unbuilt map; keys match exactly, case included.
std::map<std::string, TRttiUtil::TConstructors>& Registry() {
  static std::map<std::string, TRttiUtil::TConstructors> registry;
  return registry;
}

const TRttiUtil::TConstructors* Find(const std::string& qualifiedName) {
  const auto& registry = Registry();
  const auto it = registry.find(qualifiedName);
  return it == registry.end() ? nullptr : &it->second;
}

}  // namespace

// operator[] replaces any entry already stored under the name.
void TRttiUtil::RegisterConstructors(const std::string& qualifiedName, TConstructors ctors) {
  Registry()[qualifiedName] = std::move(ctors);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) { return Find(qualifiedName) != nullptr; }

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName,
                                                 const std::vector<std::string>& words) {
  const TConstructors* ctors = Find(qualifiedName);
  if (ctors == nullptr) RaiseNotFound(qualifiedName);
  // Chosen strictly by word count: one word uses CreateWith1 only, and a class lacking it throws
  // "has no constructor taking 1 argument(s)" even when Create exists.
  if (words.empty() && ctors->Create) return ctors->Create();
  if (words.size() == 1 && ctors->CreateWith1) return ctors->CreateWith1(words[0]);
  if (words.size() == 2 && ctors->CreateWith2) return ctors->CreateWith2(words[0], words[1]);
  throw Error("Class " + qualifiedName + " has no constructor taking " + std::to_string(words.size()) + " argument(s)");
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const std::string& qualifiedName, TObject* owner) {
  const TConstructors* ctors = Find(qualifiedName);
  if (ctors == nullptr) RaiseNotFound(qualifiedName);
  // There is no fallback to the default constructor.
  if (!ctors->CreateComponent) throw Error("Class " + qualifiedName + " has no constructor taking an owner");
  return ctors->CreateComponent(owner);
}

// "TxtReader" gives "UTxtReader.TTxtReader".
std::string TRttiUtil::QualifiedName(const std::string& bareName) { return "U" + bareName + ".T" + bareName; }

std::string TRttiUtil::QualifiedNameOfClass(const std::string& className) {
  // Only a leading 'T' is removed: "Foo" stays whole and gives "UFoo.TFoo", and an empty name
  // gives "U.T".
  const std::string bare = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
  return QualifiedName(bare);
}

void TRttiUtil::RaiseNotFound(const std::string& qualifiedName) {
  // Logged on the global logger before throwing, so the name reaches the debug memory log even
  // when a caller catches the error.
  const std::string message = "Can not find class type: " + qualifiedName;
  TLog::GetGlobal().Error(message);
  throw Error(message);
}

void TRttiUtil::RaiseCastError(const TObject* object, const std::string& expectedClassName) {
  // A null object is shown as "nil".
  const std::string realType = object != nullptr ? object->ClassName() : "nil";
  throw Error("Cast Error: TObject to " + expectedClassName + ", Real type: " + realType);
}

}  // namespace corvina
