#include "load/ExecutorSupport.h"

#include "db/UniConnection.h"
#include "load/SqlCreator.h"

namespace corvina {

TUniDataType ParamTypeOf(const TSqlCreator& creator, std::int32_t fieldIndex) {
  if (creator.IsLobField(fieldIndex)) {
    return IsBlobType(creator.FieldType(fieldIndex)) ? TUniDataType::Blob : TUniDataType::Memo;
  }
  if (creator.IsDateField(fieldIndex)) return TUniDataType::String;
  switch (BindKindOf(creator.FieldType(fieldIndex))) {
    case TBindKind::Integer:
      return TUniDataType::LargeInt;
    case TBindKind::Boolean:
      return TUniDataType::Integer;
    case TBindKind::Float:
      return TUniDataType::Float;
    default:
      return TUniDataType::String;
  }
}

void BindParamValue(TUniParam& param, int slot, const TParamValue& value) {
  switch (value.Kind) {
    case TParamValue::TKind::Null:
      param.SetNull(slot);
      break;
    case TParamValue::TKind::Integer:
      param.SetInteger(slot, value.Int);
      break;
    case TParamValue::TKind::Float:
      param.SetFloat(slot, value.Float);
      break;
    case TParamValue::TKind::Text:
      if (param.DataType() == TUniDataType::Blob) {
        param.SetBlob(slot, value.Text);
      } else {
        param.SetText(slot, value.Text);
      }
      break;
  }
}

void BindFormatValue(TUniParam& param, int slot, const TParamValue& value) {
  if (value.Kind == TParamValue::TKind::Null) {
    param.SetNull(slot);
  } else {
    param.SetText(slot, value.Format);
  }
}

bool TransactionStillOpen(TUniConnection& connection) {
  connection.ExecSQL("do 0");
  return connection.InTransaction();
}

}  // namespace corvina
