#pragma once
// Key-name management: the alias table of the current model (each key's own name
// and up to 31 other names), edited on a copy and saved to the model's alias
// file, with a library of known key names to pick from.

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "codedata/KeyNameLibrary.h"
#include "ui/editors/AliasGrid.h"
#include "ui_KeyCare.h"

class QToolBar;

namespace irt {

// UI text: the alias file could not be written.
constexpr int32_t TxtKeyNamesNotSaved = 141;

class TfrmKeyCare : public QDialog {
    Q_OBJECT
public:
    TfrmKeyCare(int32_t ModelId, const TNetKeyInfoItem& NetKeys, QWidget* Parent = nullptr);
    ~TfrmKeyCare() override;

    // The names of a stored remote, one per alias item ("Open a remote key name",
    // through the code-database browser); without it the action stays disabled.
    std::function<std::optional<std::vector<std::string>>(QWidget*)> OpenRemoteNames;

    bool Modified() const { return modified_; }
    bool Save();
    // "Input current cell": the library's current name into the current cell.
    void WriteCurrentCell();
    void DeleteCells();
    void MoveCell(int Delta);
    void OpenRemote();
    Ui::TfrmKeyCare& Form() { return ui; }
    const TIRKeyNameItem& Aliases() const { return aliases_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void fillAliasGrid();
    void fillLibraryList();
    TAliasRows gridRows() const;
    void cellEdited(QTableWidgetItem* Item);
    void updateActions();
    bool isAliasColumn(int Col) const { return Col >= 2 && Col <= int(AliasGridCells); }

    Ui::TfrmKeyCare ui;
    QToolBar* toolBar_ = nullptr;
    int32_t modelId_;
    TIRKeyNameItem aliases_;
    TNetKeyInfoItem netKeys_;
    TAliasRows rows_;
    TKeyNameItemsG library_;
    std::vector<size_t> libraryRows_;
    bool modified_ = false;
    bool libraryModified_ = false;
    bool filling_ = false;
};

} // namespace irt
