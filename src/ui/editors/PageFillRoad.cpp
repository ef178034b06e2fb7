/*
 * Routes the main window's page-filling events (codes typed into the page strip, clicks on the
 * code table's button cells, the protocol, key-id map, key-name and macro editors) to the dialogs
 * and the fill rules, then refreshes the window. A typed code is always looked up in a copy of
 * CurrCodeInfo, and the copy replaces the live data only once the user has agreed. typed_ carries
 * a not-found code from CodeChanged to CodeFinished, which is the one place a page is cleared.
 * asking_ keeps focus changes caused by a question box from being handled as new edits.
 */
#include "ui/editors/PageFillRoad.h"

#include <QAction>

#include "codedata/CodeNumbers.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyIdMap.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UserDatabase.h"
#include "ui/QtText.h"
#include "ui/editors/PageFill.h"
#include "ui/main/MainWindow.h"
#include "ui/main/SavedPages.h"

namespace irt {

namespace {

constexpr int32_t TxtReplaceEdited = 17;
constexpr int32_t TxtQuestionCaption = 44;
constexpr int32_t TxtMapsNotSaved = 140;
constexpr int32_t TxtNotFoundClear = 290;

} // namespace

TPageFillRoad::TPageFillRoad(TfrmCat* Window, std::shared_ptr<IEditorDialogs> Dialogs)
    : QObject(Window), window_(Window), dialogs_(std::move(Dialogs)) {
    // The strip reports each change of a code edit and the moment editing ends. The grid's clicks
    // drive the test and selector cells.
    connect(Window->Form().IRDeviceTab1, &TIRDeviceTab::CodeChange, this, &TPageFillRoad::CodeChanged);
    connect(Window->Form().IRDeviceTab1, &TIRDeviceTab::CodeEditFinished, this, &TPageFillRoad::CodeFinished);
    connect(Window->Form().MyGrid, &QTableWidget::cellClicked, this, &TPageFillRoad::CellClicked);
    auto* choose = new QAction(tr("Choose protocol..."), Window->Form().MyGrid);
    choose->setObjectName("actChooseProtocol");
    choose->setShortcut(Qt::Key_F4);
    // WidgetShortcut makes F4 fire only while the grid has the focus, not anywhere in the window.
    choose->setShortcutContext(Qt::WidgetShortcut);
    choose->setStatusTip(tr("Choose the protocol of the current key from the protocol list"));
    Window->Form().MyGrid->addAction(choose);
    connect(choose, &QAction::triggered, this, &TPageFillRoad::ChooseProtocol);
    Window->Form().KeyIDmanagement1->setEnabled(true);
    connect(Window->Form().KeyIDmanagement1, &QAction::triggered, this, &TPageFillRoad::KeyIdManagement);
    Window->Form().Similarkey->setEnabled(true);
    connect(Window->Form().Similarkey, &QAction::triggered, this, [this] {
        // Without dialogs or a loaded page there is nothing to manage. A remote-name opener is
        // offered only when the database browser road is set, and it hands back just the named
        // keys of the chosen set.
        if (!dialogs_ || CurrCodeInfo.PageCount == 0) return;
        IEditorDialogs::TOpenRemote open;
        if (ChooseDatabaseKeys)
            open = [this](QWidget* Parent) -> std::optional<_TPX_Keys> {
                std::optional<TDatabaseKeys> chosen = ChooseDatabaseKeys(Parent, window_->CurrentPage());
                if (!chosen) return std::nullopt;
                return chosen->Named;
            };
        dialogs_->ManageKeyNames(window_, CurrCodeInfo, open);
    });
    connect(Window->Form().Image1, &THotImage::DoubleClicked, this, &TPageFillRoad::PictureDoubleClicked);
}

void TPageFillRoad::ChooseProtocol() {
    // The grid's rows are 0-based and the table's are 1-based; the row is put back at row - 1
    // after the refresh rebuilds the grid.
    const int32_t row = window_->Form().MyGrid->currentRow() + 1;
    if (!dialogs_ || !window_->Table().CanEditCell(row, ColPid)) return;
    std::optional<int32_t> index = dialogs_->ChooseProtocol(window_);
    // Cancelling gives nullopt. An index outside the library is dropped as well, so the PID lookup
    // below stays in range.
    if (!index || *index < 0 || size_t(*index) >= ProtocolLibrary.size()) return;
    window_->Table().SetCellText(row, ColPid, ProtocolLibrary[size_t(*index)].View->RootRec()->PID.view());
    window_->RefreshTable();
    window_->Form().MyGrid->setCurrentCell(row - 1, ColPid);
}

void TPageFillRoad::KeyIdManagement() {
    if (!dialogs_ || CurrCodeInfo.PageCount == 0 || !dialogs_->EditKeyIdMaps(window_, CurrCodeInfo)) return;
    // A save failure is reported, but the maps already edited in CurrCodeInfo stay and the table
    // is refreshed with them.
    if (SaveKeyIdMap(CurrCodeInfo) != TKeyIdMapResult::Ok)
        ShowMessageBox(GetLangText(TxtMapsNotSaved), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
    window_->RefreshTable();
}

void TPageFillRoad::PictureDoubleClicked() {
    THotImage* image = window_->Form().Image1;
    const TSpot* spot = image->GetSelectedSpot();
    if (!dialogs_ || image->ClickedKind != 2 || !spot) return;
    // KeyNumber counts from 1 and macro definitions from 0, so key 1 opens definition 0.
    const int32_t def = spot->Rec.KeyNumber - 1;
    if (CurrCodeInfo.IsMacroDefinition(def)) editMacro(def);
}

void TPageFillRoad::CodeChanged(const QString& Text, int Page) {
    TCurrCodeInfo& info = CurrCodeInfo;
    // Page must be in range before typed_ and the per-page arrays are indexed with it.
    if (asking_ || Page < 0 || Page >= info.PageCount) return;
    const std::string code = ToCp936(Text.trimmed());
    // Looked up in a copy: a code still being typed is not found, and that must not
    // cost the page its keys; they go only when the field is left (codeFinished).
    TCurrCodeInfo copy = info;
    const TTypedCode result = lookUp(copy, Page, code);
    TIRDeviceTab* strip = window_->Form().IRDeviceTab1;
    if (result == TTypedCode::NotFound) {
        // The raw text is kept so that CodeFinished can tell that the field still holds this
        // not-found code.
        typed_[Page] = Text;
        strip->SetCodeColor(Page, palette::Red);
        strip->SetBrandModel(code.empty() ? QString() : QString("????"), QString(), Page);
        return;
    }
    typed_.erase(Page);
    // A question is asked only for a page with keys that the user has edited. Declining puts the
    // stored code back into the strip, and the copy is thrown away.
    if (info.CountAssignedKeys(Page) > 0 && info.Source[size_t(Page)] == PageEdited &&
        !ask(GetLangText(TxtReplaceEdited))) {
        restorePage(Page);
        return;
    }
    info = std::move(copy);
    // A test code changes the page texts rather than one page's code, so all page texts and the
    // table are redrawn.
    if (result == TTypedCode::TestCode) {
        window_->RefreshPageTexts();
        window_->RefreshTable();
        return;
    }
    showPage(Page, true);
}

void TPageFillRoad::CodeFinished(int Page) {
    TCurrCodeInfo& info = CurrCodeInfo;
    const TIrDvSprites* sprites = window_->Form().IRDeviceTab1->Page(Page);
    if (asking_ || Page < 0 || Page >= info.PageCount || !sprites || !sprites->CodeEdit) return;
    const auto typed = typed_.find(Page);
    // A text the program wrote has no typed_ entry, and one typed again since the last change no
    // longer matches the entry. In both cases the page is left as it is.
    if (typed == typed_.end() || typed->second != sprites->CodeEdit->text()) return;
    typed_.erase(typed);
    const std::string code = ToCp936(sprites->CodeEdit->text().trimmed());
    TCurrCodeInfo copy = info;
    // A found code was already applied by CodeChanged.
    if (lookUp(copy, Page, code) != TTypedCode::NotFound) return; // applied while typed
    // A page without keys is cleared without a question. With keys, the default No restores the
    // page's stored code.
    if (info.CountAssignedKeys(Page) > 0 && !ask(GetLangText(TxtNotFoundClear, code), TMsgButtons::YesNoDefaultNo)) {
        restorePage(Page);
        return;
    }
    // The copy holds the result of the not-found lookup; showPage then marks the page red and
    // leaves its texts.
    info = std::move(copy);
    showPage(Page, false);
    window_->Form().IRDeviceTab1->SetBrandModel(code.empty() ? QString() : QString("????"), QString(), Page);
}

TTypedCode TPageFillRoad::lookUp(TCurrCodeInfo& Info, int32_t Page, const std::string& Code) const {
    TFileMyDataItems items;
    // The user database is loaded only for codes beginning with 'M'; every other code is looked up
    // with an empty item list.
    if (!Code.empty() && Code[0] == 'M') LoadMyDatabase(items);
    return ApplyTypedCode(Info, FactoryDb, items, Page, Code);
}

bool TPageFillRoad::ask(const std::string& Question, TMsgButtons Buttons) {
    // A message box takes the focus from the code edit: that is no new edit to act on.
    asking_ = true;
    const bool yes =
        ShowMessageBox(Question, GetLangText(TxtQuestionCaption), Buttons) == TMsgAnswer::Yes;
    // asking_ is cleared again once the box has closed, so the next real edit is handled.
    asking_ = false;
    return yes;
}

void TPageFillRoad::restorePage(int32_t Page) {
    // The blocker keeps the code text written back by showPage from raising CodeChange and
    // starting the lookup again.
    QSignalBlocker block(window_->Form().IRDeviceTab1);
    showPage(Page, true);
}

void TPageFillRoad::showPage(int32_t Page, bool Found) {
    const TCurrCodeInfo& info = CurrCodeInfo;
    TIRDeviceTab* strip = window_->Form().IRDeviceTab1;
    // Code, brand and model are written only for a found page; a not-found page keeps the text the
    // user typed.
    if (Found)
        strip->SetPageTexts(FromCp936(ShownCodeText(info.CodeText[size_t(Page)].view())), FromCp936(info.Brand[size_t(Page)].view()),
                            FromCp936(info.Model[size_t(Page)].view()), Page);
    strip->SetCodeColor(Page, Found ? palette::Green : palette::Red);
    // The table shows just the current page, so other pages need only the strip update.
    if (Page == window_->CurrentPage()) window_->RefreshTable();
}

void TPageFillRoad::CellClicked(int Row, int Col) {
    const TGridRow* row = window_->Table().Row(Row + 1);
    // Rows without a slot have no key to test or fill.
    if (!row || row->Map.Slot < 0) return;
    const int32_t slot = row->Map.Slot;
    if (Col == ColTest && row->TestButton) {
        // Pending cell edits are committed first, so the test sends the values shown. A failed
        // commit sends nothing.
        if (TestSend && window_->Table().Commit()) TestSend(window_->CurrentPage(), slot);
    } else if (Col == ColCodeSelect && row->SelectorButtons) {
        codeSelector(slot);
    } else if (Col == ColKeySelect && row->SelectorButtons) {
        keySelector(slot);
    }
}

void TPageFillRoad::codeSelector(int32_t Slot) {
    TCurrCodeInfo& info = CurrCodeInfo;
    const int32_t page = window_->CurrentPage();
    if (!dialogs_ || !window_->Table().Commit()) return;
    // On page 0 the code selector of a macro definition opens the macro editor instead of the
    // database browser.
    if (page == 0 && info.HasMacroKeys && info.IsMacroDefinition(Slot)) {
        editMacro(Slot);
        return;
    }
    if (!ChooseDatabaseKeys) return;
    std::optional<TDatabaseKeys> chosen = ChooseDatabaseKeys(window_, page);
    if (!chosen || chosen->Keys.empty()) return;
    std::optional<int32_t> k = dialogs_->ChooseListKey(window_, chosen->Keys, FromCp936(chosen->Label));
    // A picked index outside the chosen set is dropped before the key is applied; the table is
    // refreshed only when ApplyDatabaseKey reports a change.
    if (!k || *k < 0 || size_t(*k) >= chosen->Keys.size()) return;
    if (ApplyDatabaseKey(info, page, Slot, chosen->Keys[size_t(*k)], chosen->Label)) window_->RefreshTable();
}

void TPageFillRoad::editMacro(int32_t Definition) {
    // The snapshot is the baseline for telling which pages the macro dialog changed.
    const TCurrCodeInfo before = CurrCodeInfo;
    if (!dialogs_->EditMacro(window_, CurrCodeInfo, Definition)) return;
    // The steps the user made are edits of the pages that hold them, asked about
    // before they are lost as a typed code is.
    for (int32_t p = 0; p < CurrCodeInfo.PageCount && p < MaxCodePages; ++p)
        if (!SamePage(before, CurrCodeInfo, p)) CurrCodeInfo.Source[size_t(p)] = PageEdited;
    // The refresh runs only after the dialog's OK, since a cancel returns early.
    window_->RefreshTable();
}

void TPageFillRoad::keySelector(int32_t Slot) {
    TCurrCodeInfo& info = CurrCodeInfo;
    if (!dialogs_ || !window_->Table().Commit()) return;
    std::optional<TPageKeyChoice> chosen = dialogs_->ChoosePageKey(window_, info);
    if (!chosen) return;
    // Copying a key is refused when MayCopyKey rejects the source slot for the current page.
    // RefuseHiddenPage then answers the user and nothing is written.
    if (!MayCopyKey(info, chosen->Page, chosen->Slot, window_->CurrentPage())) {
        RefuseHiddenPage(info, chosen->Page);
        return;
    }
    if (ApplyPageKey(info, window_->CurrentPage(), Slot, chosen->Page, chosen->Slot)) window_->RefreshTable();
}

} // namespace irt
