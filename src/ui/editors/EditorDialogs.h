#pragma once
// The editors and selectors the main window opens, behind one interface so that
// window tests answer them; the program uses the real forms (QtEditorDialogs).

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "codedata/CodeSet.h"
#include "codedata/KeyRecords.h"

namespace irt {

struct TPageKeyChoice {
    int32_t Page = -1;
    int32_t Slot = -1;
};

class IEditorDialogs {
public:
    virtual ~IEditorDialogs() = default;
    // The protocol selector: the chosen library index, nullopt on cancel.
    virtual std::optional<int32_t> ChooseProtocol(QWidget* Parent) = 0;
    // The key selector on the pages of Info: page and slot, nullopt on cancel.
    virtual std::optional<TPageKeyChoice> ChoosePageKey(QWidget* Parent, const TCurrCodeInfo& Info) = 0;
    // The key selector on a key list: its position, nullopt on cancel.
    virtual std::optional<int32_t> ChooseListKey(QWidget* Parent, const _TPX_Keys& Keys, const QString& Label) = 0;
    // The macro-key dialog for definition Slot; true when it wrote its steps (OK).
    virtual bool EditMacro(QWidget* Parent, TCurrCodeInfo& Info, int32_t Slot) = 0;
    // The key-id map editor on a copy of Info's maps; true when OK put them into Info.
    virtual bool EditKeyIdMaps(QWidget* Parent, TCurrCodeInfo& Info) = 0;
    // Key-name management of Info's model (saving reloads the program's alias table).
    // OpenRemote picks a stored remote whose key names fill a column (may be empty).
    using TOpenRemote = std::function<std::optional<_TPX_Keys>(QWidget*)>;
    virtual void ManageKeyNames(QWidget* Parent, const TCurrCodeInfo& Info, TOpenRemote OpenRemote) = 0;
};

std::shared_ptr<IEditorDialogs> MakeQtEditorDialogs();

} // namespace irt
