#pragma once
// The main window's road of filling pages: a code typed into the page strip, and
// the "..." cells of the code table (test send, code selector, key selector),
// and the macro-key and key-id map editors the window opens.
// The decisions are PageFill's; this class asks the dialogs and refreshes the window.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "codedata/KeyRecords.h"
#include "codedata/MessageBoxes.h"
#include "ui/editors/EditorDialogs.h"
#include "ui/editors/PageFill.h"

namespace irt {

class TfrmCat;

class TPageFillRoad : public QObject {
    Q_OBJECT
public:
    TPageFillRoad(TfrmCat* Window, std::shared_ptr<IEditorDialogs> Dialogs);

    void SetDialogs(std::shared_ptr<IEditorDialogs> Dialogs) { dialogs_ = std::move(Dialogs); }
    // Roads of other windows: the code-database browser for the code selector
    // (nullopt: cancelled or nothing chosen) and the single-key test send.
    std::function<std::optional<TDatabaseKeys>(QWidget* Parent, int32_t Page)> ChooseDatabaseKeys;
    std::function<void(int32_t Page, int32_t Slot)> TestSend;

    // A code typed into the page strip: a code found replaces the page (an edited
    // page asks first); one not found only marks the page until CodeFinished.
    void CodeChanged(const QString& Text, int Page);
    // Enter or the code edit left: a code the user typed and that is still not found
    // clears the page, after a question when the page has keys (No, the default, puts
    // its code back). A text the program wrote (a file, a read, a share id) is left alone.
    void CodeFinished(int Page);
    void CellClicked(int Row, int Col);
    // The protocol selector for the current row's PID cell (F4 in the table).
    void ChooseProtocol();
    // "KeyID management": OK stores the maps.
    void KeyIdManagement();
    // A double click on a macro key of the picture opens its steps.
    void PictureDoubleClicked();

private:
    void codeSelector(int32_t Slot);
    void keySelector(int32_t Slot);
    // The macro dialog for Definition; its OK marks the pages it changed as edited.
    void editMacro(int32_t Definition);
    // The page as it now is, in the table and the strip.
    void showPage(int32_t Page, bool Found);
    TTypedCode lookUp(TCurrCodeInfo& Info, int32_t Page, const std::string& Code) const;
    bool ask(const std::string& Question, TMsgButtons Buttons = TMsgButtons::YesNo);
    void restorePage(int32_t Page);

    TfrmCat* window_;
    std::shared_ptr<IEditorDialogs> dialogs_;
    bool asking_ = false;
    // Per page, the text the user typed that was not found, until the field is left.
    std::map<int, QString> typed_;
};

} // namespace irt
