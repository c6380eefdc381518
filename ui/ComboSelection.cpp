/*
 * Tells whether a combo box's current index still stands for what its field shows.
 */
#include "ui/ComboSelection.h"

#include <QComboBox>

namespace gentrans {

int SelectedItem(const QComboBox& box) {
    const int index = box.currentIndex();
    if (index < 0) return -1;
    if (box.isEditable() && box.currentText() != box.itemText(index)) return -1;
    return index;
}

}  // namespace gentrans
