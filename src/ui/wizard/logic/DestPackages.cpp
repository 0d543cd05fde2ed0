#include "base/RttiUtil.h"
#include "ui/wizard/logic/DestViews.h"

namespace corvina {

// The desktop program registers the two parts over the target page's named controls.
TTableDestUIPackage::TTableDestUIPackage() {
  FSchema = TRttiUtil::CreateAs<TDestSchemaUIPackage>(TRttiUtil::QualifiedNameOfClass("TDestSchemaUIPackage"),
                                                      "TDestSchemaUIPackage");
  FTable = TRttiUtil::CreateAs<TDestTableUIPackage>(TRttiUtil::QualifiedNameOfClass("TDestTableUIPackage"),
                                                    "TDestTableUIPackage");
}

TTableDestUIPackage::~TTableDestUIPackage() = default;

void TTableDestUIPackage::Attach(TObject* page) {
  FSchema->Attach(page);
  FTable->Attach(page);
}

}  // namespace corvina
