/*
 * Declares the Qt dialog behind the TCreateTableDialog interface. Setters hand it a borrowed
 * creator and dictionary, the schema and table names and proposed "name=type" columns, and the two
 * Fill methods load rows into its grids. The Columns and Indexes grids hold TColumnRow and
 * TIndexRow values, which ReadDesign reads back whole as a TTableDesign for the TCreateTableRules
 * functions to judge. The public widget getters and button actions let outside code drive the
 * dialog without clicks.
 */
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "db/TableInfo.h"
#include "ui/tables/logic/CreateTableRules.h"
#include "ui/workspace/logic/TableCreators.h"

// Forward declarations suffice because the class holds these widgets only through pointers, so
// includers need no Qt widget or QScintilla headers.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;

namespace corvina {

class TSqlMessageForm;

// "Create Table": designs a table (columns and indexes) and creates it through the type object,
// or, view-only, shows an existing table's structure. Registered by name for the creators.
class TCreateTableDlg final : public QDialog, public TCreateTableDialog {
  Q_OBJECT

 public:
  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;
  std::string ClassName() const override { return "TCreateTableDlg"; }

  void SetTypeObject(TTableCreator* creator) override;
  void SetDictionary(TDBDictionary* dictionary) override;
  void SetSchema(const std::string& name) override;
  void SetTableName(const std::string& name) override;
  void SetProposedColumns(const std::vector<std::string>& nameTypes) override;
  void FillFromProposal() override;
  void FillFromStructure(const TTableInfo& structure) override;
  void SetViewOnly(bool viewOnly) override;
  bool ShowModal() override;
  std::string TableName() const override;
  std::string SchemaName() const override;

  bool Result() const { return FResult; }
  bool ViewOnly() const { return FViewOnly; }
  // The edits and grids as plain values.
  TTableDesign ReadDesign() const;

  // The buttons' actions, as the clicks run them.
  void Ok();
  void Cancel();
  // TDesignPlace also has None and TableName, but only Columns and Indexes have a grid and a pair
  // of insert and delete buttons here.
  void InsertRow(TDesignPlace page);
  void DeleteRow(TDesignPlace page);
  // The SQL editor (true) or the design panel.
  void ShowSql(bool sql);

  QLineEdit* TableNameEdit() const { return FTableName; }
  QComboBox* SchemaBox() const { return FSchemaBox; }
  QLabel* SchemaLabel() const { return FSchemaLabel; }
  QComboBox* FieldTypeBox() const { return FFieldType; }
  QTabWidget* Pages() const { return FPages; }
  QTableWidget* ColumnGrid() const { return FColumns; }
  QTableWidget* IndexGrid() const { return FIndexes; }
  QToolButton* InsertButton(TDesignPlace page) const;
  QToolButton* DeleteButton(TDesignPlace page) const;
  QToolButton* ViewButton() const { return FViewButton; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }
  QStackedWidget* Stack() const { return FStack; }
  QsciScintilla* SqlEditor() const { return FSqlEditor; }
  // Dereferences FSqlMessage, which starts as nullptr, so this must not be called before that
  // member is set.
  TSqlMessageForm& SqlMessage() const { return *FSqlMessage; }

 private:
  QWidget* BuildColumnsPage();
  QWidget* BuildIndexesPage();
  // insert and remove are references to pointers, so the builder can store the page's new buttons
  // straight into members such as FInsertColumn and FDeleteColumn.
  QWidget* BuildGridPage(QTableWidget* grid, QToolButton*& insert, QToolButton*& remove, TDesignPlace page);
  void WriteColumns(const std::vector<TColumnRow>& rows);
  void WriteIndexes(const std::vector<TIndexRow>& rows);
  std::vector<TColumnRow> ReadColumns() const;
  std::vector<TIndexRow> ReadIndexes() const;
  void SetColumnRow(int row, const TColumnRow& column);
  void SetIndexRow(int row, const TIndexRow& index);
  void FieldTypeChanged(const QString& mode);
  void ColumnItemChanged(int row, int cell);
  void ShowProblem(const TDesignProblem& problem);
  void SelectPage(TDesignPlace page);
  std::string SqlText();
  void ResetView();
  bool TableExists() const;

  // The dialog does not delete it, so whoever passes it must keep it alive while the dialog uses
  // it.
  TTableCreator* FCreator = nullptr;     // borrowed
  TDBDictionary* FDictionary = nullptr;  // borrowed
  std::vector<std::string> FProposedColumns;
  // A name-to-type map of the kind that ProposedRows and StructureRows in TCreateTableRules fill
  // and ApplyFieldTypeMode reads.
  TNameValueList FDetectedTypes;
  TTableInfo FDesignInfo;  // what the creator reads while it builds
  bool FViewOnly = false;
  bool FResult = false;
  bool FFilling = false;

  QLabel* FSchemaLabel = nullptr;
  QComboBox* FSchemaBox = nullptr;
  QLineEdit* FTableName = nullptr;
  QComboBox* FFieldType = nullptr;
  QStackedWidget* FStack = nullptr;
  QTabWidget* FPages = nullptr;
  QTableWidget* FColumns = nullptr;
  QTableWidget* FIndexes = nullptr;
  QWidget* FIndexesPage = nullptr;
  QToolButton* FInsertColumn = nullptr;
  QToolButton* FDeleteColumn = nullptr;
  QToolButton* FInsertIndex = nullptr;
  QToolButton* FDeleteIndex = nullptr;
  QsciScintilla* FSqlEditor = nullptr;
  QToolButton* FViewButton = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  TSqlMessageForm* FSqlMessage = nullptr;  // owned by its Qt parent
};

}  // namespace corvina
