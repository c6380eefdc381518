#pragma once

class QComboBox;

namespace gentrans {

// The selected item of a drop-down combo box whose edit box may hold any text: -1 when nothing
// is selected or when the edit text no longer is the text of the current item (the user typed).
int SelectedItem(const QComboBox& box);

}  // namespace gentrans
