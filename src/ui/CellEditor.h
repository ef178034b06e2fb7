#pragma once
// A cell editor still open for typing holds text its grid has not seen yet.

class QAbstractItemView;

namespace irt {

// Writes the text of the view's open cell editor (on the current cell) into its
// cell and closes the editor, so that a save or a close question sees what was
// typed. True when an editor was open. Meant for grids without index widgets.
bool CommitOpenCellEditor(QAbstractItemView* View);

} // namespace irt
