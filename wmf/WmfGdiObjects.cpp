/*
 * Turns requests for a pen, brush or font into create, select and delete records while modelling
 * the player's object table, so that the indices written match those the player assigns.
 * Definitions are kept by index, next to the current index of each kind and a stack of such
 * selections for saved DC states. Creates and deletes must update the table in the order in which
 * their records are written, or later indices would name the wrong object.
 */
#include "wmf/WmfGdiObjects.h"

#include "wmf/WmfRecordType.h"

#include <algorithm>

namespace gentrans::wmf {

namespace {

constexpr int FaceNameBytes = 32;
constexpr char OutTrueTypePrecision = 4;  // lets rotated text find an outline font

}  // namespace

void WmfGdiObjects::select(Kind kind, const Definition& definition) {
    const int current = selected_[kind];
    if (current >= 0 && live_[static_cast<std::size_t>(current)] == definition) {
        return;
    }
    int index = -1;
    for (std::size_t i = 0; i < live_.size(); ++i) {
        if (live_[i] == definition) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        index = create(definition);
    }
    // The new object is selected before the old one is released, because a selected object must
    // not be deleted. Going from pen A at index 0 to pen B writes create B (index 1), select 1,
    // delete 0; the next create gets index 0 again.
    out_.record(MetaSelectObject, {index});
    selected_[kind] = index;
    releaseIfUnused(current);
}

int WmfGdiObjects::create(const Definition& definition) {
    writeCreate(definition);
    const int index = table_.add();
    if (live_.size() <= static_cast<std::size_t>(index)) {
        live_.resize(static_cast<std::size_t>(index) + 1);
    }
    live_[static_cast<std::size_t>(index)] = definition;
    return index;
}

void WmfGdiObjects::writeCreate(const Definition& definition) {
    if (const auto* pen = std::get_if<WmfLogPen>(&definition)) {
        out_.begin(MetaCreatePenIndirect);
        out_.word(pen->style);
        out_.word(pen->width);
        out_.word(0);
        out_.dword(pen->color);
        out_.end();
    } else if (const auto* brush = std::get_if<WmfLogBrush>(&definition)) {
        out_.begin(MetaCreateBrushIndirect);
        out_.word(brush->style);
        out_.dword(brush->color);
        out_.word(brush->hatch);
        out_.end();
    } else if (const auto* font = std::get_if<WmfLogFont>(&definition)) {
        out_.begin(MetaCreateFontIndirect);
        out_.word(font->height);
        out_.word(0);  // width: the face's own aspect
        out_.word(font->escapement);
        out_.word(font->escapement);  // orientation
        out_.word(font->weight);
        // Eight one-byte fields, then the face name. The zero fill also terminates the name, which
        // is cut to 31 bytes.
        QByteArray tail(8 + FaceNameBytes, '\0');
        tail[0] = font->italic ? 1 : 0;
        tail[1] = font->underline ? 1 : 0;
        tail[2] = font->strikeOut ? 1 : 0;
        tail[3] = 0;  // ANSI_CHARSET
        tail[4] = OutTrueTypePrecision;
        const auto nameLength = std::min<qsizetype>(font->faceName.size(), FaceNameBytes - 1);
        std::copy_n(font->faceName.constData(), nameLength, tail.data() + 8);
        out_.bytes(tail);
        out_.end();
    }
}

void WmfGdiObjects::releaseIfUnused(int index) {
    if (index < 0) {
        return;
    }
    if (std::find(selected_.begin(), selected_.end(), index) != selected_.end()) {
        return;
    }
    for (const Selection& s : saved_) {
        if (std::find(s.begin(), s.end(), index) != s.end()) {
            return;
        }
    }
    remove(index);
}

void WmfGdiObjects::remove(int index) {
    out_.record(MetaDeleteObject, {index});
    table_.remove(index);
    live_[static_cast<std::size_t>(index)].reset();
}

void WmfGdiObjects::saveDc() {
    out_.record(MetaSaveDc, {});
    saved_.push_back(selected_);
}

void WmfGdiObjects::restoreDc() {
    if (saved_.empty()) {
        return;
    }
    out_.record(MetaRestoreDc, {-1});
    const Selection restored = saved_.back();
    saved_.pop_back();
    const Selection before = selected_;
    // Has to precede the releases: releaseIfUnused() compares against selected_ and would
    // otherwise keep the objects just given up.
    selected_ = restored;
    for (int index : before) {
        releaseIfUnused(index);
    }
}

void WmfGdiObjects::finish() {
    while (!saved_.empty()) {
        restoreDc();
    }
    // Writes no select record, so the outermost saved state must date from before these objects
    // were selected; otherwise the player would be told to delete objects it still has selected.
    selected_ = {-1, -1, -1};
    for (std::size_t i = 0; i < live_.size(); ++i) {
        if (live_[i]) {
            remove(static_cast<int>(i));
        }
    }
}

}  // namespace gentrans::wmf
