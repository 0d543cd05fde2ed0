#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/ConvertSession.h"

namespace corvina {

class TConvertTypeOptions;
class TConvertSessionObjectFactory;
class TOutputer;
class TSessionExecutor;

// What the command-line job and the session manager need of a product's session classes.
class TSessionObjectFactory {
 public:
  TSessionObjectFactory() = default;
  virtual ~TSessionObjectFactory() = default;
  TSessionObjectFactory(const TSessionObjectFactory&) = delete;
  TSessionObjectFactory& operator=(const TSessionObjectFactory&) = delete;

  virtual bool IsSessionFile(const std::string& fileName) const = 0;
  virtual std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) = 0;
  virtual std::unique_ptr<TSessionExecutor> CreateExecutor(const std::string& fileName) = 0;
  virtual std::unique_ptr<TOutputer> CreateOutputer(const std::string& fileName, const std::string& logFileName) = 0;
};

// The session module's constructor, installed when it registers its classes; until then asking
// for a session raises a clear error.
struct TSessionLayerHooks {
  // Builds the session of the type options (its option objects come from the factory) and
  // applies the file setting; the session is a TConvertSession.
  std::function<std::unique_ptr<TTaskSession>(std::unique_ptr<TConvertTypeOptions> typeOptions,
                                              const TSessionFileSetting& setting,
                                              TConvertSessionObjectFactory& factory)>
      NewSession;
};

// The wizard page a factory builds for an item type and page name.
struct TPageClass {
  std::string ClassName;
  std::string FileMask;  // folder pages only
};

// Maps a session's types to the classes of its options, controllers, pages and packages through
// registration tables that the product fills; every class is created by qualified name.
class TConvertSessionObjectFactory : public TSessionObjectFactory {
 public:
  using TTypeClassList = std::vector<std::pair<std::string, std::string>>;  // type=class name

  bool IsSessionFile(const std::string& fileName) const override;
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) override;
  std::unique_ptr<TSessionExecutor> CreateExecutor(const std::string& fileName) override;
  std::unique_ptr<TOutputer> CreateOutputer(const std::string& fileName, const std::string& logFileName) override;
  virtual void RegisterExtensions() = 0;
  virtual void RegisterFileSettings() = 0;
  virtual void RegisterForms() = 0;
  virtual void RegisterClasses() = 0;
  // The page window, created by name with the owner (raises "Error ItemType/DlgType: ...").
  virtual std::unique_ptr<TObject> CreatePage(const std::string& itemType, const std::string& pageName, TObject* owner);
  virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& typeOptions);

  std::string GetSourceTypeClass(const std::string& sourceType, const std::string& role) const;
  std::string GetDestTypeClass(const std::string& destType, const std::string& role) const;
  TSessionFileSetting GetFileSetting(const std::string& convertType) const;
  // Without regard to case, unlike IsSessionFile; empty when the extension is not registered.
  std::string ConvertTypeOfExtension(const std::string& extension) const;
  std::unique_ptr<TConvertSession> CreateSession(std::unique_ptr<TConvertTypeOptions> typeOptions);
  // The type options of a session file: from its section, else from its extension.
  std::unique_ptr<TConvertTypeOptions> SessionTypeOptions(const std::string& fileName) const;
  virtual TPageClass PageClass(const std::string& itemType, const std::string& pageName) const;

  // Created for the session's kind; a kind that is none of 1-to-1, N-to-1, N-to-N raises
  // "TConvertSessionObjectFactory.<operation> Error ConvertTypeOptions: " + DescribeTypes.
  std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewSourceSetOptions(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewDestSetOptions(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewItemMapOptions(const TConvertTypeOptions& typeOptions) const;

  // Created by destination type.
  std::unique_ptr<TObject> NewPreviewUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewPreviewController(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewFieldMapUIPackage(const TConvertTypeOptions& typeOptions) const;
  std::unique_ptr<TObject> NewConvertUIPackage(const TConvertTypeOptions& typeOptions) const;

  // Created by the class registered for the type and role.
  std::unique_ptr<TObject> NewSourceUIPackage(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewSourceOptions(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewSourceController(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewSourceSetChoiceOptions(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string& sourceType) const;
  std::unique_ptr<TObject> NewDestUIPackage(const std::string& destType) const;
  std::unique_ptr<TObject> NewDestOptions(const std::string& destType) const;
  std::unique_ptr<TObject> NewDestController(const std::string& destType) const;

  const TTypeClassList& ExtensionMap() const { return FExtensionMap; }
  const std::map<std::string, std::string>& FormClasses() const { return FFormClasses; }

  static TSessionLayerHooks& Hooks();

 protected:
  void AddExtension(const std::string& extension, const std::string& convertType);
  void AddFileSetting(const std::string& convertType, const TSessionFileSetting& setting);
  void AddSourceClass(const std::string& role, const std::string& sourceType, const std::string& className);
  void AddDestClass(const std::string& role, const std::string& destType, const std::string& className);
  // Raises the kind error of the operation.
  [[noreturn]] static void RaiseKindError(const char* operation, const TConvertTypeOptions& typeOptions);

 private:
  TTypeClassList FExtensionMap;
  std::map<std::string, TSessionFileSetting> FFileSettings;
  std::map<std::string, std::string> FFormClasses;
  std::map<std::string, TTypeClassList> FSourceClasses;
  std::map<std::string, TTypeClassList> FDestClasses;
};

}  // namespace corvina
