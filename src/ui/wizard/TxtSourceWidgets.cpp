/*
 * Qt views for the text-file source page: one chooses the data file, the other holds the parse
 * settings and a preview of the file's first lines. LoadFile on the parse view resets every
 * setting, checks that the file can be read, lets the parser propose settings, reads the preview
 * and highlights the start row. Each later settings change re-runs detection on the current
 * values. Detection writes the parser's proposals back under TMutedEvents, so those writes fire no
 * events. Failures thrown as std::exception are shown to the user and leave the page usable.
 */
#include "ui/wizard/TxtSourceWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <exception>

#include "model/TxtParseOptions.h"
#include "platform/LocaleSettings.h"
#include "platform/UserPrompt.h"
#include "text/BlockTextReader.h"
#include "text/LineTextParser.h"
#include "text/TxtReadParser.h"
#include "ui/wizard/PageControls.h"
#include "ui/wizard/logic/SourcePageRules.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// ---- file choice ----

class TQtTxtFileChoiceView final : public TTxtFileChoiceView {
 public:
  // editingFinished also fires on Enter or on focus loss without an edit. isModified keeps only
  // real edits, and it is reset so that the next finish without an edit does not fire again.
  explicit TQtTxtFileChoiceView(const TFileChoiceControls& controls) : FControls(controls) {
    QObject::connect(FControls.DataFile, &QLineEdit::editingFinished, FControls.DataFile, [this] {
      if (FControls.DataFile->isModified()) Guarded([this] { Fire("edtDataFile", "OnChange"); });
      FControls.DataFile->setModified(false);
    });
    if (FControls.Browse != nullptr) {
      QObject::connect(FControls.Browse, &QPushButton::clicked, FControls.Browse, [this] { Guarded([this] { Browse(); }); });
    }
    RegisterEvent("edtDataFile", "OnChange", [this] { FileChanged(); });
  }

  // Surrounding spaces are dropped.
  std::string FileName() const override { return Ss(FControls.DataFile->text().trimmed()); }
  // setText clears the modified flag and emits no editingFinished. OnChange is therefore fired
  // here directly.
  void SetFileName(const std::string& fileName) override {
    FControls.DataFile->setText(Qs(fileName));
    Fire("edtDataFile", "OnChange");
  }

 private:
  // Nothing happens without a chooser or when the dialog is cancelled. The chosen file goes
  // through SetFileName, so it is checked like a typed one.
  void Browse() {
    TFileChooser* chooser = CurrentFileChooser();
    if (chooser == nullptr) return;
    if (const auto file = chooser->OpenFile("Open a file", kTextFileFilter, "")) SetFileName(*file);
  }

  // An empty path is ignored. A failed check shows its message and refocuses the field only while
  // it is enabled: reduced mode disables it. The size label and the change report follow only a
  // passing check.
  void FileChanged() {
    const std::string path = FileName();
    if (path.empty()) return;
    const TFileCheck check = CheckChosenFile(path, LocaleSettings::Current().DecimalSeparator);
    if (!check.Ok) {
      CurrentUserPrompt().ShowMessage(check.Message);
      if (FControls.DataFile->isEnabled()) FControls.DataFile->setFocus();
      return;
    }
    if (FControls.FileSize != nullptr) FControls.FileSize->setText(Qs(check.SizeText));
    Changed(nullptr);
  }

  TFileChoiceControls FControls;
};

// ---- parse ----

class TQtTxtParseView final : public TTxtParseView {
 public:
  // The form's initial delimiter text. LoadFile restores it for each new file.
  explicit TQtTxtParseView(const TParseControls& c) : FC(c) {
    FDefaultDelimiter = Ss(FC.Delimiter->currentText());
    using QCB = QComboBox;
    // Every signal goes through On, which fires the control's named event under Guarded.
    QObject::connect(FC.Encoding, &QCB::currentIndexChanged, FC.Encoding, [this] { On("cbbEncoding"); });
    QObject::connect(FC.StartRow, &QSpinBox::valueChanged, FC.StartRow, [this] { On("edtStartRow"); });
    QObject::connect(FC.Header, &QCheckBox::toggled, FC.Header, [this] { On("chkHeader"); });
    QObject::connect(FC.MultiLine, &QCheckBox::toggled, FC.MultiLine, [this] { On("chkMultiLine"); });
    QObject::connect(FC.Delimiter, &QCB::currentTextChanged, FC.Delimiter, [this] { On("cbbDelimiter"); });
    QObject::connect(FC.Quote, &QCB::currentTextChanged, FC.Quote, [this] { On("cbbQuote"); });
    QObject::connect(FC.FieldCount, &QSpinBox::valueChanged, FC.FieldCount, [this] { On("edtFieldCount"); });
    QObject::connect(FC.DelimiterCustom, &QPushButton::clicked, FC.DelimiterCustom,
                     [this] { Guarded([this] { AskCustom(FC.Delimiter, "Custom Delimiter", "Delimiter"); }); });
    QObject::connect(FC.QuoteCustom, &QPushButton::clicked, FC.QuoteCustom,
                     [this] { Guarded([this] { AskCustom(FC.Quote, "Custom Quote Char", "Quote Char"); }); });
    // Decoding changes the lines, so the preview is read again before detection runs.
    RegisterEvent("cbbEncoding", "OnChange", [this] {
      ReadPreview();
      SettingChanged();
    });
    // Only the highlight moves. The preview is not read again.
    RegisterEvent("edtStartRow", "OnChange", [this] {
      HighlightStartRow();
      SettingChanged();
    });
    for (const char* name : {"chkHeader", "chkMultiLine", "cbbDelimiter", "cbbQuote", "edtFieldCount"}) {
      RegisterEvent(name, "OnChange", [this] { SettingChanged(); });
    }
  }

  // FileName comes from FFile, not from a control. It is empty until a load or SetValues sets it.
  TTxtParseValues Values() const override {
    TTxtParseValues v;
    v.FileName = FFile;
    v.EncodingName = Ss(FC.Encoding->currentText());
    v.StartRow = FC.StartRow->value();
    v.Header = FC.Header->isChecked();
    v.MultiLine = FC.MultiLine->isChecked();
    v.DelimiterText = Ss(FC.Delimiter->currentText());
    v.QuoteText = Ss(FC.Quote->currentText());
    v.ColumnCount = FC.FieldCount->value();
    return v;
  }

  // Muted, so restoring values does not start detection, which would overwrite them. A column
  // count of 0 or less leaves the box unchanged. The preview is read again only when the file
  // differs from the loaded one.
  void SetValues(const TTxtParseValues& v) override {
    const TMutedEvents muted(this);
    FC.Encoding->setCurrentText(Qs(v.EncodingName));
    FC.StartRow->setValue(v.StartRow);
    FC.Header->setChecked(v.Header);
    FC.MultiLine->setChecked(v.MultiLine);
    FC.FieldCount->setEnabled(v.MultiLine);
    FC.Delimiter->setCurrentText(Qs(v.DelimiterText));
    FC.Quote->setCurrentText(Qs(v.QuoteText));
    if (v.ColumnCount > 0) FC.FieldCount->setValue(v.ColumnCount);
    if (!v.FileName.empty() && v.FileName != FFile) {
      FFile = v.FileName;
      ReadPreview();
    }
  }

  // The reset is muted so that no handler runs on half-reset settings. The start row's maximum is
  // kPreviewLines until ReadPreview sets it to the number of lines read.
  void LoadFile(const std::string& fileName) override {
    {
      const TMutedEvents muted(this);
      FC.Encoding->setCurrentIndex(0);
      FC.StartRow->setMaximum(kPreviewLines);
      FC.StartRow->setValue(1);
      FC.Header->setChecked(false);
      FC.MultiLine->setChecked(false);
      FC.FieldCount->setEnabled(false);
      FC.Delimiter->setCurrentText(Qs(FDefaultDelimiter));
      FC.Quote->setCurrentIndex(0);
      FC.FieldCount->setValue(0);
    }
    // FFile is cleared first so that a failed load leaves no file. Detect, ReadPreview and
    // SettingChanged all return early on an empty FFile.
    FFile.clear();
    FC.FileData->clear();
    // An unreadable file stops the load here, before any detection or preview.
    if (!TryRun([&] { CheckReadable(fileName); })) return;
    FFile = fileName;
    // ReadPreview comes after Detect and before the start-row check, because it sets the maximum
    // that bounds the proposed row.
    const bool detected = TryRun([this] { Detect(); });
    ReadPreview();
    // The proposal skips a block of comment lines at the top: the rows start after it.
    if (detected && FParser.DetectedStartRow() > 1 && FParser.DetectedStartRow() <= FC.StartRow->maximum()) {
      // With a proposed row of 4 and a 50-line preview, the box shows 4. A proposal of 1, or one
      // past the last preview line, leaves row 1. The highlight is called by hand because the mute
      // also silences the start row's handler.
      const TMutedEvents muted(this);
      FC.StartRow->setValue(FParser.DetectedStartRow());
      HighlightStartRow();
    }
    // Reached only for a readable file. The change is reported even when detection failed.
    Changed(nullptr);
  }

 private:
  // AskCustom passes a combo's object name here, so that name must equal the event name the combo
  // was registered under.
  void On(const char* control) {
    Guarded([&] { Fire(control, "OnChange"); });
  }

  // Reads one line with an empty encoding name, only so that an unreadable file throws here. The
  // line is discarded.
  static void CheckReadable(const std::string& fileName) {
    std::vector<std::string> probe;
    TBlockTextReader::ReadFirstLines(fileName, 1, probe, "");
  }

  // A file that cannot be read leaves the page usable: the user is told why.
  template <class F>
  static bool TryRun(F&& body) {
    // Only std::exception is caught. Its what() text is the message, and false tells the caller to
    // stop.
    try {
      body();
      return true;
    } catch (const std::exception& e) {
      CurrentUserPrompt().ShowMessage(e.what());
      return false;
    }
  }

  // Builds parse parameters from the current controls, converting the delimiter and quote texts to
  // characters, and runs the parser. It then writes back header, delimiter, quote, column count
  // and multi-line, muted. A column count is written only when positive. Multi-line is only ever
  // switched on here, never off.
  void Detect() {
    if (FFile.empty()) return;
    const TTxtParseValues v = Values();
    TTxtParseParams params;
    params.FileName = FFile;
    params.EncodingName = v.EncodingName;
    params.StartRow = v.StartRow;
    params.MultiLine = v.MultiLine;
    params.Header = v.Header;
    params.Delimiter = TTxtParseOptions::TextToDelimiter(v.DelimiterText);
    params.QuotedBy = TTxtParseOptions::TextToQuote(v.QuoteText);
    params.ColumnCount = v.ColumnCount;
    FParser.Update(params);
    const TMutedEvents muted(this);
    FC.Header->setChecked(FParser.DetectedHeader());
    FC.Delimiter->setCurrentText(Qs(TTxtParseOptions::DelimiterToText(FParser.DetectedDelimiter())));
    // A detected quote of 0 means none and shows as empty text.
    FC.Quote->setCurrentText(FParser.DetectedQuote() == 0 ? QString() : Qs(CharToUtf8(FParser.DetectedQuote())));
    if (FParser.DetectedColumnCount() > 0) FC.FieldCount->setValue(FParser.DetectedColumnCount());
    // A quoted value over a line break read line by line would split its record.
    if (FParser.DetectedMultiLine()) {
      FC.MultiLine->setChecked(true);
      FC.FieldCount->setEnabled(true);
    }
  }

  // Clearing first means a failed read leaves an empty preview. Lines are decoded with the
  // selected encoding, passed through PreviewLine and joined with line breaks.
  void ReadPreview() {
    FC.FileData->clear();
    if (FFile.empty()) return;
    std::vector<std::string> lines;
    if (!TryRun([&] { TBlockTextReader::ReadFirstLines(FFile, kPreviewLines, lines, Ss(FC.Encoding->currentText())); }))
      return;
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += '\n';
      text += Qs(PreviewLine(lines[i]));
    }
    FC.FileData->setPlainText(text);
    {
      const TMutedEvents muted(this);
      // Muted because lowering the maximum can clamp the value, which would fire the start row's
      // event. 12 lines read give a maximum of 12, and no lines give 1.
      FC.StartRow->setMaximum(std::max<int>(1, static_cast<int>(lines.size())));
    }
    HighlightStartRow();
  }

  // The 1-based start row maps to a 0-based block: row 3 selects block 2. A row past the last
  // block falls back to the first line. The selection ends at the line's end, and the scroll bar
  // is then put back to 0 so that the line's start stays in view.
  void HighlightStartRow() {
    QTextDocument* document = FC.FileData->document();
    int line = FC.StartRow->value() - 1;
    if (line >= document->blockCount()) line = 0;
    QTextCursor cursor(document->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FC.FileData->moveCursor(QTextCursor::Start);
    FC.FileData->setTextCursor(cursor);
    FC.FileData->ensureCursorVisible();
    FC.FileData->horizontalScrollBar()->setValue(0);
  }

  // Without a loaded file nothing happens. Detection may rewrite the setting the user just
  // changed. The change is reported even when detection fails.
  void SettingChanged() {
    if (FFile.empty()) return;
    FC.FieldCount->setEnabled(FC.MultiLine->isChecked());
    TryRun([this] { Detect(); });
    Changed(nullptr);
  }

  // Cancelling does nothing. A text already in the list is not added again. The explicit On fires
  // the event even when the text was already current, since setCurrentText then emits no signal.
  void AskCustom(QComboBox* box, const char* title, const char* prompt) {
    bool ok = false;
    const std::string text = CurrentUserPrompt().AskText(title, prompt, "", ok);
    if (!ok) return;
    const QString value = Qs(text);
    if (box->findText(value) < 0) box->addItem(value);
    box->setCurrentText(value);
    On(box->objectName().toUtf8().constData());
  }

  TParseControls FC;
  std::string FDefaultDelimiter;
  // Path of the loaded file, empty when none is loaded.
  std::string FFile;
  // Keeps the last detection result, which LoadFile reads after Detect.
  TTxtReadParser FParser;
};

}  // namespace

// In reduced mode the file field and size label are not required, and they are disabled or hidden
// when found. The browse button is always optional.
void TQtTxtFileChoiceUIPackage::Attach(TObject* page) {
  const bool required = !Reduced();
  FControls.DataFile = FindControl<QLineEdit>(page, "edtDataFile", required);
  FControls.FileSize = FindControl<QLabel>(page, "lblFileSize", required);
  FControls.Browse = FindControl<QPushButton>(page, "btnDataFile", false);
  if (!Reduced()) return;
  if (FControls.DataFile != nullptr) FControls.DataFile->setEnabled(false);
  if (FControls.FileSize != nullptr) FControls.FileSize->hide();
  if (FControls.Browse != nullptr) FControls.Browse->setEnabled(false);
}

std::unique_ptr<TTxtFileChoiceView> TQtTxtFileChoiceUIPackage::CreateView() {
  // Reduced mode can leave the file field null, and the view cannot work without it.
  if (FControls.DataFile == nullptr) throw Error(ControlNotFoundText("edtDataFile", ""));
  return std::make_unique<TQtTxtFileChoiceView>(FControls);
}

// Every parse control is required.
void TQtTxtParseUIPackage::Attach(TObject* page) {
  FControls.FileData = FindControl<QPlainTextEdit>(page, "edtFileData");
  FControls.Delimiter = FindControl<QComboBox>(page, "cbbDelimiter");
  FControls.Quote = FindControl<QComboBox>(page, "cbbQuote");
  FControls.Encoding = FindControl<QComboBox>(page, "cbbEncoding");
  FControls.StartRow = FindControl<QSpinBox>(page, "edtStartRow");
  FControls.Header = FindControl<QCheckBox>(page, "chkHeader");
  FControls.MultiLine = FindControl<QCheckBox>(page, "chkMultiLine");
  FControls.FieldCountLabel = FindControl<QLabel>(page, "lblFieldCount");
  FControls.FieldCount = FindControl<QSpinBox>(page, "edtFieldCount");
  FControls.DelimiterCustom = FindControl<QPushButton>(page, "btnDelimiterCustom");
  FControls.QuoteCustom = FindControl<QPushButton>(page, "btnQuoteCustom");
}

// Dereferences the pointers, so it must follow Attach.
void TQtTxtParseUIPackage::HideMultiLine() {
  FControls.MultiLine->hide();
  FControls.FieldCountLabel->hide();
  FControls.FieldCount->hide();
}

std::unique_ptr<TTxtParseView> TQtTxtParseUIPackage::CreateView() {
  return std::make_unique<TQtTxtParseView>(FControls);
}

}  // namespace corvina
