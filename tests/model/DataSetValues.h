#pragma once

#include <string_view>

#include "core/Vector.h"
#include "model/DataSets.h"
#include "model/NumberText.h"

namespace gentrans::test {

// The numbers that preparing a generator reads from data set 1 (the marker texts as 0, slot 0
// left at 0), without running the preparation itself.
inline Vector DataSet1Values() {
    Vector values(GeneratorColumnCount, 0.0);
    for (std::size_t c = 1; c < values.size(); ++c) {
        const std::string_view text = DataSet1[c];
        values[c] = (text == InfinityText || text == ZeroText) ? 0.0 : ParseNumber(text);
    }
    return values;
}

}  // namespace gentrans::test
