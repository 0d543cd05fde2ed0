/*
 * Builds the reader, writer and date format parser for a connection by looking up registered class
 * names through TRttiUtil. The provider name is normalized into a kind word, and the class name is
 * derived from that kind and a role. A writer that turns out to be a TUniDBWriter also receives
 * the borrowed connection.
 */
#include "load/DBConvertObjectFactory.h"

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "formats/DateFormatParser.h"
#include "load/UniDBWriter.h"

namespace corvina {

std::string TDBConvertObjectFactory::ProviderKind() const {
  // With no connection, the kind is whatever TDBKinds makes of an empty name.
  return TDBKinds::Normalize(FConnection != nullptr ? FConnection->ProviderName() : std::string());
}

std::unique_ptr<TDataWriter> TDBConvertObjectFactory::CreateWriter() const {
  auto writer = TRttiUtil::CreateAs<TDataWriter>(TDBKinds::ClassName(ProviderKind(), TDBKinds::kWriter), "TDataWriter");
  // Writers of any other class are returned without a connection.
  if (auto* dbWriter = dynamic_cast<TUniDBWriter*>(writer.get())) dbWriter->SetConnection(FConnection);
  return writer;
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReader() const {
  const std::string kind = ProviderKind();
  // "DB2" bypasses the kind-and-role naming and maps to one fixed class name.
  const std::string name = kind == "DB2" ? "UDBDataReader.TDBDataReader" : TDBKinds::ClassName(kind, TDBKinds::kReader);
  return TRttiUtil::CreateAs<TDataReader>(name, "TDataReader");
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& kind) const {
  // The kind here comes from the caller, not from the connection.
  return TRttiUtil::CreateAs<TDateFormatParser>(TDBKinds::ClassName(kind, TDBKinds::kDateFormatParser),
                                               "TDateFormatParser");
}

}  // namespace corvina
