#pragma once

class QComboBox;

namespace gentrans {

// The selected item of a drop-down combo box: -1 when nothing is selected or, for a box with an
// edit field, when its text no longer is the text of the current item (the user typed).
int SelectedItem(const QComboBox& box);

}  // namespace gentrans
