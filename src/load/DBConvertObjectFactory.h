#pragma once

#include <memory>
#include <string>

#include "base/Object.h"

namespace corvina {

class TDataReader;
class TDataWriter;
class TDateFormatParser;
class TUniConnection;

// Creates the readers, writers and date format parsers that go with a connection.
class TDBConvertObjectFactory : public TObject {
 public:
  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  TUniConnection* Connection() const { return FConnection; }
  std::string ClassName() const override { return "TDBConvertObjectFactory"; }

  // Role "Writer" for the connection's provider, given the connection.
  std::unique_ptr<TDataWriter> CreateWriter() const;
  // Role "Reader" for the connection's provider (the generic reader for "DB2").
  std::unique_ptr<TDataReader> CreateReader() const;
  // Role "DateFormatParser" for the kind word.
  std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& kind) const;

 private:
  std::string ProviderKind() const;

  TUniConnection* FConnection = nullptr;  // borrowed
};

}  // namespace corvina
