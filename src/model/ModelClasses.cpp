/*
 * Registers the text-import option classes with the RTTI helper under the names the session object
 * factory asks for when it builds a session.
 */
#include "model/ModelClasses.h"

#include "base/RttiUtil.h"
#include "model/DestOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "model/TxtSourceOptions.h"

namespace corvina {

void RegisterModelClasses() {
  // The first three classes are registered through QualifiedName with a short name, the rest
  // through QualifiedNameOfClass with the class name; each entry must produce exactly the name a
  // session asks for.
  TRttiUtil::RegisterClass<TTxtSourceOptions>(TRttiUtil::QualifiedName("TxtSourceOptions"));
  TRttiUtil::RegisterClass<TFolderChoiceOptions>(TRttiUtil::QualifiedName("FolderChoiceOptions"));
  TRttiUtil::RegisterClass<TTableDestOptions>(TRttiUtil::QualifiedName("TableDestOptions"));
  TRttiUtil::RegisterClass<T1ItemSourceSetOptions>(TRttiUtil::QualifiedNameOfClass("T1ItemSourceSetOptions"));
  TRttiUtil::RegisterClass<TNItemSourceSetOptions>(TRttiUtil::QualifiedNameOfClass("TNItemSourceSetOptions"));
  TRttiUtil::RegisterClass<T1ItemDestSetOptions>(TRttiUtil::QualifiedNameOfClass("T1ItemDestSetOptions"));
  TRttiUtil::RegisterClass<T1To1ItemMapOptions>(TRttiUtil::QualifiedNameOfClass("T1To1ItemMapOptions"));
  TRttiUtil::RegisterClass<TNTo1ItemMapOptions>(TRttiUtil::QualifiedNameOfClass("TNTo1ItemMapOptions"));
}

}  // namespace corvina
