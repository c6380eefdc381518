#pragma once

#include <vector>

namespace gentrans::wmf {

// The player's object table: a created object takes the lowest free index, a deleted one frees it.
// maxSize() is the table size the metafile header must announce.
class WmfObjectTable {
public:
    int add();
    void remove(int index);  // ignores indices that are not in use
    bool inUse(int index) const;
    int maxSize() const { return static_cast<int>(used_.size()); }

private:
    std::vector<bool> used_;
};

}  // namespace gentrans::wmf
