#include "wmf/WmfObjectTable.h"

namespace gentrans::wmf {

int WmfObjectTable::add() {
    // The table stays a handful of entries long, so a scan is cheap.
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            return static_cast<int>(i);
        }
    }
    used_.push_back(true);
    return static_cast<int>(used_.size()) - 1;
}

void WmfObjectTable::remove(int index) {
    if (inUse(index)) {
        used_[static_cast<std::size_t>(index)] = false;
    }
}

bool WmfObjectTable::inUse(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < used_.size() && used_[static_cast<std::size_t>(index)];
}

}  // namespace gentrans::wmf
