#pragma once
// The code editor: one code set of the user's database (device type, brand, model
// and a grid of keys), saved back, added as a new record or written as a device
// text; a protocol is chosen with the protocol selector, a key can be learned
// from the remote. The grid's rules live in CodeEditorTable.

#include <QDialog>
#include <functional>
#include <memory>

#include "ui/editors/CodeEditorTable.h"
#include "ui/editors/EditorDialogs.h"
#include "ui_CodeEditor.h"

class QStatusBar;
class QToolBar;

namespace irt {

class TfrmCodeEditor : public QDialog {
    Q_OBJECT
public:
    TfrmCodeEditor(std::shared_ptr<IEditorDialogs> Dialogs, QWidget* Parent = nullptr);
    ~TfrmCodeEditor() override;

    // Filled by the caller before showing; read back by every save.
    TMyDataEditorStru Data;
    // The file name of "Save to IR File" (empty: cancelled); a file dialog by default.
    std::function<QString(QWidget*)> AskSaveFileName;

    void FillGrid();
    bool Modified() const { return modified_; }
    // The saves of the tool bar; true when stored.
    bool SaveIntoMyDatabase();
    bool AddToMyDatabase();
    bool SaveRawFile();
    // The learned-signal handler, for the current row.
    void LearnedSignal(const UserStrArray& Durations, int32_t Carrier);
    // The protocol selector for the current row.
    void ChooseProtocol();
    Ui::TfrmCodeEditor& Form() { return ui; }
    QToolBar* ToolBar() const { return toolBar_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    // While shown, the editor follows the device ("To Learning").
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void cellChanged(QTableWidgetItem* Item);
    void showParamColumns(int32_t Row);
    void updateActions();
    void updateCaption();
    void setLearning(bool On);
    bool readBack();
    bool save(bool AddNew);
    TEditorRows rowsFromGrid() const;
    void showRow(int32_t Row, const TEditorRow& Cells);
    bool someKeyHasProtocol() const;

    Ui::TfrmCodeEditor ui;
    std::shared_ptr<IEditorDialogs> dialogs_;
    QToolBar* toolBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    bool modified_ = false;
    bool gridReady_ = false;
    int32_t lastLearnedIndex_ = -1;
    bool hooked_ = false;
    std::function<void(const UserStrArray&, int32_t)> savedOnData_;
    bool followsDevice_ = false;
    std::function<void(bool)> savedOnChange_;
};

// "Edit Code" of the code-database browser: the editor on record RecordIndex of
// the user's database, modally. False when there is no such record.
bool EditMyRecord(QWidget* Parent, int32_t RecordIndex, std::shared_ptr<IEditorDialogs> Dialogs);

} // namespace irt
