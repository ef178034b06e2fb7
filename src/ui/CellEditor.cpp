#include "ui/CellEditor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace irt {

bool CommitOpenCellEditor(QAbstractItemView* View) {
    if (!View) return false;
    const QModelIndex index = View->currentIndex();
    QWidget* editor = index.isValid() ? View->indexWidget(index) : nullptr;
    QAbstractItemDelegate* delegate = editor ? View->itemDelegateForIndex(index) : nullptr;
    if (!delegate) return false;
    // The view listens to its delegate: these are the signals a finished edit sends.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

} // namespace irt
