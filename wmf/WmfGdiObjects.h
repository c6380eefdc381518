#pragma once

#include "wmf/WmfLogBrush.h"
#include "wmf/WmfLogFont.h"
#include "wmf/WmfLogPen.h"
#include "wmf/WmfObjectTable.h"
#include "wmf/WmfRecordWriter.h"

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace gentrans::wmf {

// Creates, selects and deletes the pens, brushes and fonts of a metafile so that a player never
// sees a dangling or leaked object:
// - selecting something equal to a live object reuses it instead of creating another;
// - an object is deleted as soon as it is neither selected nor held by a saved DC state;
// - saveDc()/restoreDc() mirror SaveDC/RestoreDC(-1): objects selected when the state was saved
//   stay alive until it is restored, because RestoreDC selects them again;
// - finish() restores every saved state and deletes whatever is still alive.
class WmfGdiObjects {
public:
    explicit WmfGdiObjects(WmfRecordWriter& out) : out_(out) {}

    void selectPen(const WmfLogPen& pen) { select(Pen, pen); }
    void selectBrush(const WmfLogBrush& brush) { select(Brush, brush); }
    void selectFont(const WmfLogFont& font) { select(Font, font); }

    void saveDc();
    void restoreDc();  // does nothing when no state is saved
    int savedDepth() const { return static_cast<int>(saved_.size()); }
    void finish();

    int maxObjects() const { return table_.maxSize(); }

private:
    using Definition = std::variant<WmfLogPen, WmfLogBrush, WmfLogFont>;
    enum Kind { Pen, Brush, Font, KindCount };
    using Selection = std::array<int, KindCount>;

    void select(Kind kind, const Definition& definition);
    int create(const Definition& definition);
    void writeCreate(const Definition& definition);
    void releaseIfUnused(int index);
    void remove(int index);

    WmfRecordWriter& out_;
    WmfObjectTable table_;
    std::vector<std::optional<Definition>> live_;  // by object index
    Selection selected_{-1, -1, -1};               // -1: the player's default object
    std::vector<Selection> saved_;
};

}  // namespace gentrans::wmf
