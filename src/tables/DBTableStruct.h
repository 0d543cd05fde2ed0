#pragma once

#include <memory>
#include <string>

#include "tables/TableStruct.h"

namespace corvina {

class TDBDictionary;
class TDBObjectFactory;
class TUniConnection;

// The destination table description, filled from the table in the database.
class TDBTableStruct : public TTableStruct {
 public:
  TDBTableStruct();
  ~TDBTableStruct() override;
  std::string ClassName() const override { return "TDBTableStruct"; }

  // Borrowed; DBType becomes the factory's kind word.
  void SetFactory(TDBObjectFactory* factory);
  TDBObjectFactory* Factory() const { return FFactory; }
  // Without a factory: the connection to read from, with a dictionary of its provider. Borrowed.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const;

  // Column types from the catalogue, then every column of the table with its field type, in
  // table order, into AllFieldNames, FieldNames and FieldTypes. Database errors go through.
  void FillStruct();

 private:
  TDBDictionary& Dictionary();

  TDBObjectFactory* FFactory = nullptr;  // borrowed
  TUniConnection* FConnection = nullptr;  // borrowed
  std::unique_ptr<TDBDictionary> FOwnDictionary;
};

}  // namespace corvina
