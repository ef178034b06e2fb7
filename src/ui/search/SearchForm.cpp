/*
 * Implements the behaviour the search forms share, working on the picture, result list and count
 * label that the derived form hands over through attach. attach must come before any other member,
 * since they use those pointers without checking them. setUpPicture lays the 20 search keys on the
 * picture. refilterWith collects the checked keys' codes, loads only the source data the filter
 * needs, sets each candidate's Passes and rebuilds the result list. Each list item carries its
 * candidate index, which ListedCandidates and ApplyScope read back, and loadCandidateCodes puts
 * one candidate's stored codes on the picture's keys.
 */
#include "ui/search/SearchForm.h"

#include <QLabel>
#include <QListWidget>
#include <unordered_set>

#include "codedata/FactoryDatabase.h"
#include "codedata/WaitWindow.h"
#include "codedata/UiTexts.h"
#include "controls/FlashPicture.h"
#include "device/HidUsbManager.h"
#include "platform/AppPaths.h"
#include "ui/QtText.h"

namespace irt {

TIRSearchForm::TIRSearchForm(QWidget* Parent) : QWidget(Parent) {}
TIRSearchForm::~TIRSearchForm() = default;

// Only the pointers are kept.
void TIRSearchForm::attach(TLIrFlashPicture* Picture, QListWidget* List, QLabel* Counts) {
    picture_ = Picture;
    list_ = List;
    counts_ = Counts;
}

void TIRSearchForm::setUpPicture(bool SelectFirst) {
    // The key positions follow the width, and the back image is drawn for one
    // size: the picture keeps the size the keys need.
    picture_->setFixedWidth(254);
    picture_->ClearKeys();
    // A file that LoadPictureFile does not report as PictureFileOk is skipped: nothing is applied
    // and no error is shown.
    auto load = [](const char* Name, int32_t Max, auto Apply) {
        Bytes data;
        int32_t size = 0;
        uint8_t kind = 0;
        if (LoadPictureFile(ResolveAppPath(std::string("data\\") + Name), Max, data, size, kind) == PictureFileOk)
            Apply(data, kind);
    };
    load("backdefault.png", 302400, [this](const Bytes& d, uint8_t k) { picture_->LoadBackground(d, k); });
    load("defaultbtn.png", 10240, [this](const Bytes& d, uint8_t k) { picture_->LoadButtonPicture(d, k); });
    // Key i takes the picture's default position i, so the table's order decides where each key
    // sits.
    for (size_t i = 0; i < SearchKeyCount; ++i)
        picture_->AddKey(SearchKeyTable[i].KeyId, picture_->GetDefaultKeyPos(int32_t(i)),
                         std::string(SearchKeyTable[i].Name));
    picture_->FitHeight();
    // Fixing the height that FitHeight produced keeps the layout from resizing the picture away
    // from the key positions.
    picture_->setFixedHeight(picture_->height());
    if (SelectFirst) picture_->SelectKey(0);
    picture_->SetEditMode(false);
    picture_->Redraw();
}

void TIRSearchForm::filterCandidates(bool UseCheckedList) {
    std::vector<TPicCheckedKeyInfo> keys;
    const FlashKeys& k = picture_->Keys;
    // The checked list is taken as it stands; otherwise each checked key contributes its name, id
    // and current code, in key order.
    if (UseCheckedList) {
        keys = k.CheckedList;
    } else {
        for (const TABtnInfo& b : k.Keys)
            if (b.Checked) keys.push_back({b.Name, b.KeyId, b.Code});
    }
    TLFURmtorKeyDataItemsGroupS groups;
    TFileMyDataItems loaded;
    // items points at the local Loaded, which stays empty unless userRecords reads the file into
    // it.
    const TFileMyDataItems* items = &loaded;
    // With no key checked nothing is loaded, because FilterCandidates then passes every candidate
    // without looking at the source.
    if (!keys.empty()) {
        if (SourcePage == SearchSourceFactory)
            groups = candidateGroups();
        else
            items = &userRecords(loaded);
    }
    FilterCandidates(Candidates, keys, {SourcePage, &groups, items, &ProtocolLibrary});
}

TLFURmtorKeyDataItemsGroupS TIRSearchForm::candidateGroups() const {
    // Only the candidates' remotes are decoded, each once.
    TLFURmtorKeyDataItemsGroupS groups;
    // Candidates can share a CodeNumber; only the first adds a group, and the filter finds groups
    // by RemoteId. For example, code numbers 7, 7, 9 give two groups.
    std::unordered_set<int32_t> seen;
    for (const TSCStruct& c : Candidates) {
        if (!seen.insert(c.CodeNumber).second) continue;
        TLFURmtorKeyDataItemsGroup& g = groups.emplace_back();
        g.RemoteId = c.CodeNumber;
        FactoryDb.LoadRemoteKeys(c.CodeNumber, g.Keys);
    }
    return groups;
}

const TFileMyDataItems& TIRSearchForm::userRecords(TFileMyDataItems& Loaded) const {
    // The returned reference is either the browser's records or the caller's Loaded, so it lives
    // no longer than Loaded.
    if (MyItems) return *MyItems;
    LoadMyDatabase(Loaded);
    return Loaded;
}

void TIRSearchForm::showResultList() {
    list_->clear();
    // Only passing candidates get a line, and UserRole holds the index into Candidates, not the
    // row: row 0 can be candidate 3.
    for (const TResultLine& line : ResultLines(Candidates, SourcePage)) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.Text), list_);
        item->setData(Qt::UserRole, line.Candidate);
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    // The label shows the line count, which is 0 when nothing passes.
    counts_->setText(QString::number(list_->count()));
}

void TIRSearchForm::refilterWith(bool UseCheckedList) {
    WaitMessageScope wait(GetLangText(15));
    filterCandidates(UseCheckedList);
    showResultList();
}

std::vector<int32_t> TIRSearchForm::ListedCandidates() const {
    std::vector<int32_t> out;
    for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

void TIRSearchForm::ApplyScope() {
    // An empty list emits nothing, so the browser never receives an empty scope.
    if (list_->count() > 0) emit ScopeApplied(ListedCandidates());
}

void TIRSearchForm::loadFactoryCodes(int32_t CodeId) {
    // Clearing first means an unknown remote or an out-of-range record leaves blank keys, not the
    // previous candidate's codes.
    picture_->Keys.ClearKeyCodes();
    if (FactoryDb.IndexOfRemoteId(CodeId) < 0) return;
    TLFURmtorKeyDataItems items;
    FactoryDb.LoadRemoteKeys(CodeId, items);
    TSearchCodes codes = CodesFromFactory(items, ProtocolLibrary);
    // k follows the table order that setUpPicture used to add the keys.
    for (size_t k = 0; k < codes.size(); ++k) picture_->Keys.SetKeyCode(int32_t(k), codes[k]);
}

void TIRSearchForm::loadUserCodes(int32_t RecordIndex) {
    picture_->Keys.ClearKeyCodes();
    TFileMyDataItems loaded;
    const TFileMyDataItems& items = userRecords(loaded);
    if (RecordIndex < 0 || size_t(RecordIndex) >= items.size()) return;
    TSearchCodes codes = CodesFromUser(items[size_t(RecordIndex)], ProtocolLibrary);
    for (size_t k = 0; k < codes.size(); ++k) picture_->Keys.SetKeyCode(int32_t(k), codes[k]);
}

void TIRSearchForm::loadCandidateCodes(const TSCStruct& Candidate) {
    // A factory candidate is found by its code id; a user candidate by its record index.
    if (SourcePage == SearchSourceFactory)
        loadFactoryCodes(Candidate.CodeNumber);
    else
        loadUserCodes(Candidate.TypeOrRecord);
}

// False without a device manager, and false when the manager reports the device closed.
bool TIRSearchForm::deviceOpen() const { return Device && Device->IsOpen(); }

} // namespace irt
