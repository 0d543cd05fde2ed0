/*
 * Shared helpers for the write executors. They declare each field's parameter type from the
 * statement creator's field information and bind converted values and date formats into parameter
 * slots. They also probe whether a transaction survived a failed statement and read session
 * variables. The rest checks row sizes against the server's packet limit and words the errors for
 * rows and statements that exceed it.
 */
#include "load/ExecutorSupport.h"

#include "db/UniConnection.h"
#include "load/SqlCreator.h"

namespace corvina {

TUniDataType ParamTypeOf(const TSqlCreator& creator, std::int32_t fieldIndex) {
  // LOB fields are checked first, so they are bound as Blob or Memo whatever their bind kind.
  if (creator.IsLobField(fieldIndex)) {
    return IsBlobType(creator.FieldType(fieldIndex)) ? TUniDataType::Blob : TUniDataType::Memo;
  }
  // Date fields go as text, and their conversion format travels in its own parameter.
  if (creator.IsDateField(fieldIndex)) return TUniDataType::String;
  switch (BindKindOf(creator.FieldType(fieldIndex))) {
    case TBindKind::Integer:
      return TUniDataType::LargeInt;
    case TBindKind::Boolean:
      // Boolean columns are bound as Integer rather than LargeInt.
      return TUniDataType::Integer;
    case TBindKind::Float:
      return TUniDataType::Float;
    default:
      return TUniDataType::String;
  }
}

void FieldParams(TUniQuery& query, const TSqlCreator& creator, std::vector<TUniParam*>& params,
                 std::vector<TUniParam*>& formats) {
  // Both vectors are rebuilt so that entry i belongs to field i.
  params.clear();
  formats.clear();
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    TUniParam& param = query.ParamByName(creator.ParamName(i));
    param.SetDataType(ParamTypeOf(creator, i));
    params.push_back(&param);
    TUniParam* format = nullptr;
    if (!creator.FormatParamName(i).empty()) {
      format = &query.ParamByName(creator.FormatParamName(i));
      format->SetDataType(TUniDataType::String);
    }
    // A nullptr is pushed for fields without a format parameter, which keeps formats aligned with
    // params.
    formats.push_back(format);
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
      // Text bound to a Blob parameter is set as a blob and to any other type as text.
      if (param.DataType() == TUniDataType::Blob) {
        param.SetBlob(slot, value.Text);
      } else {
        param.SetText(slot, value.Text);
      }
      break;
  }
}

void BindFormatValue(TUniParam& param, int slot, const TParamValue& value) {
  // The format slot follows the value: a NULL value gets a NULL format.
  if (value.Kind == TParamValue::TKind::Null) {
    param.SetNull(slot);
  } else {
    param.SetText(slot, value.Format);
  }
}

std::string SessionVariable(TUniConnection& connection, const std::string& name) {
  TUniQuery query(&connection);
  query.SetSQL("select @@session." + name);
  query.Open();
  // No row gives an empty string.
  std::string value = query.Eof() ? std::string() : query.Fields(0).AsString();
  query.Close();
  return value;
}

bool TransactionStillOpen(TUniConnection& connection) {
  if (connection.InXaTransaction()) {
    // An XA transaction the server has ended stays "open" until rolled back; only a statement
    // that needs it tells.
    try {
      // Creating a savepoint needs a live transaction, so success means the XA transaction is
      // still usable.
      connection.ExecSQL("savepoint corvina_probe");
      connection.ExecSQL("release savepoint corvina_probe");
      return true;
    } catch (const TDBError& e) {
      // A lost connection is rethrown rather than taken as a closed transaction.
      if (e.ConnectionLost()) throw;
      return false;
    }
  }
  // This statement only refreshes the server status that InTransaction reads.
  connection.ExecSQL("do 0");
  return connection.InTransaction();
}

bool RowFitsPacket(std::size_t rowBytes, std::size_t fieldCount, std::size_t limit) {
  // Command, statement id, flags, NULL map, types and a length before each value.
  constexpr std::size_t kStatementFraming = 1024;
  constexpr std::size_t kFieldFraming = 16;
  // A limit of 0 always fits. For example, 1000 bytes in 10 fields needs 1000 + 1024 + 160 = 2184,
  // which fits a limit of 2200 but not 2100.
  return limit == 0 || rowBytes + kStatementFraming + kFieldFraming * fieldCount <= limit;
}

std::string RowTooLargeText(const std::string& field, std::size_t valueBytes, std::size_t rowBytes, std::size_t limit) {
  return "The row does not fit in one packet to the server: column " + field + " holds " + std::to_string(valueBytes) +
         " bytes, the row " + std::to_string(rowBytes) + " bytes, and the server's limit (max_allowed_packet) is " +
         std::to_string(limit) + " bytes";
}

// Used for a whole literal statement, so no column is named.
std::string PacketLimitText(std::size_t statementBytes, std::size_t limit) {
  return "The statement does not fit in one packet to the server: " + std::to_string(statementBytes) +
         " bytes, and the server's limit (max_allowed_packet) is " + std::to_string(limit) + " bytes";
}

}  // namespace corvina
