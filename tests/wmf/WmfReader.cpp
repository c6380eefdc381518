/*
 * Parses a placeable metafile the way a strict player would and collects what is wrong with it as
 * text in problems, going on as far as the data allows. readWmf checks both headers, then walks
 * the records once; create, select, delete, save and restore records also drive an ObjectModel
 * that mimics the player's object table. Totals gathered on the walk are compared with the header
 * at the end. The helpers after it decode the words of single records into points, text and fonts,
 * and joinedPolylines puts a split line together again.
 */
#include "WmfReader.h"

#include <algorithm>
#include <array>
#include <optional>

namespace gentrans::wmf::test {

namespace {

constexpr std::uint16_t CreatePen = 0x02FA;
constexpr std::uint16_t CreateFont = 0x02FB;
constexpr std::uint16_t CreateBrush = 0x02FC;
constexpr std::uint16_t SelectObject = 0x012D;
constexpr std::uint16_t DeleteObject = 0x01F0;
constexpr std::uint16_t SaveDc = 0x001E;
constexpr std::uint16_t RestoreDc = 0x0127;
constexpr std::uint16_t Polyline = 0x0325;

// Metafile words are little-endian: bytes D7 CD give 0xCDD7. The casts to unsigned char keep a
// byte above 0x7F from sign-extending over the other one. There is no range check here; the caller
// must know that at + 1 is inside the data.
std::uint16_t u16(const QByteArray& data, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

std::uint32_t u32(const QByteArray& data, qsizetype at) {
    return u16(data, at) | (static_cast<std::uint32_t>(u16(data, at + 2)) << 16);
}

// The player's view of objects and DC states.
class ObjectModel {
public:
    explicit ObjectModel(std::vector<std::string>& problems) : problems_(problems) {}

    // A create record names no index; the object takes the lowest free slot. With slots 0 to 2 in
    // use and 1 deleted, the next object gets 1. Slots are emptied but not removed, so the table
    // size is the peak need.
    void create(int kind) {
        const auto free = std::find(table_.begin(), table_.end(), std::nullopt);
        if (free == table_.end()) {
            table_.push_back(kind);
        } else {
            *free = kind;
        }
    }

    void select(int index) {
        if (!alive(index)) {
            problems_.push_back("select of object " + std::to_string(index) + " that is not alive");
            return;
        }
        // One object of each kind is selected at a time, so the kind (0 pen, 1 brush, 2 font)
        // picks the entry that is replaced.
        selected_[static_cast<std::size_t>(*table_[static_cast<std::size_t>(index)])] = index;
    }

    void remove(int index) {
        if (!alive(index)) {
            problems_.push_back("delete of object " + std::to_string(index) + " that is not alive");
            return;
        }
        // A saved state counts as well, because RestoreDC would select the object again. The
        // deletion is carried out all the same, so the walk can go on.
        if (held(index)) {
            problems_.push_back("delete of object " + std::to_string(index) + " while selected or saved");
        }
        table_[static_cast<std::size_t>(index)].reset();
        for (auto& s : selected_) {
            if (s == index) {
                s = -1;
            }
        }
    }

    void save() { saved_.push_back(selected_); }

    // The sign is dropped: -1 pops one state, -2 two, leaving the selection of the older one.
    // Zero, or more levels than were saved, is reported and changes nothing.
    void restore(int levels) {
        if (levels < 0) {
            levels = -levels;
        }
        if (levels == 0 || static_cast<std::size_t>(levels) > saved_.size()) {
            problems_.push_back("RestoreDC beyond the saved states");
            return;
        }
        for (int i = 0; i < levels; ++i) {
            selected_ = saved_.back();
            saved_.pop_back();
        }
    }

    void finish() {
        if (!saved_.empty()) {
            problems_.push_back("SaveDC without RestoreDC at the end");
        }
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i]) {
                problems_.push_back("object " + std::to_string(i) + " never deleted");
            }
        }
    }

    int tableSize() const { return static_cast<int>(table_.size()); }

private:
    bool alive(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < table_.size() &&
               table_[static_cast<std::size_t>(index)].has_value();
    }

    bool held(int index) const {
        auto in = [index](const std::array<int, 3>& s) { return std::find(s.begin(), s.end(), index) != s.end(); };
        return in(selected_) || std::any_of(saved_.begin(), saved_.end(), in);
    }

    std::vector<std::string>& problems_;
    std::vector<std::optional<int>> table_;  // kind of each live object
    std::array<int, 3> selected_{-1, -1, -1};
    std::vector<std::array<int, 3>> saved_;
};

}  // namespace

// The pointers lead into records, in file order, and hold only while this reading lives and its
// records stay unchanged.
std::vector<const ReadRecord*> WmfReading::find(std::uint16_t function) const {
    std::vector<const ReadRecord*> found;
    for (const ReadRecord& r : records) {
        if (r.function == function) {
            found.push_back(&r);
        }
    }
    return found;
}

WmfReading readWmf(const QByteArray& file) {
    WmfReading reading;
    auto& problems = reading.problems;
    constexpr qsizetype HeaderStart = 22;
    if (file.size() < HeaderStart + 18) {
        problems.push_back("file too short");
        return reading;
    }
    if (u32(file, 0) != 0x9AC6CDD7u) {
        problems.push_back("placeable key wrong");
    }
    std::uint16_t checksum = 0;
    for (qsizetype at = 0; at < 20; at += 2) {
        checksum ^= u16(file, at);
    }
    if (checksum != u16(file, 20)) {
        problems.push_back("placeable checksum wrong");
    }
    if (u16(file, 4) != 0 || u16(file, 6) != 0 || u16(file, 8) != 0 || u32(file, 16) != 0) {
        problems.push_back("placeable handle, left, top or reserved not 0");
    }
    reading.right = u16(file, 10);
    reading.bottom = u16(file, 12);
    reading.unitsPerInch = u16(file, 14);

    if (u16(file, HeaderStart) != 1 || u16(file, HeaderStart + 2) != 9 || u16(file, HeaderStart + 4) != 0x0300) {
        problems.push_back("header record type, size or version wrong");
    }
    const std::uint32_t fileWords = u32(file, HeaderStart + 6);
    reading.announcedObjects = u16(file, HeaderStart + 10);
    reading.maxRecordWords = u32(file, HeaderStart + 12);
    // The size field counts 16-bit words and leaves out the 22-byte placeable header.
    if (static_cast<qsizetype>(fileWords) * 2 != file.size() - HeaderStart) {
        problems.push_back("header file size does not match the file");
    }

    ObjectModel objects(problems);
    std::uint32_t largest = 0;
    std::uint32_t walkedWords = 9;
    qsizetype at = HeaderStart + 18;
    bool sawEof = false;
    while (at < file.size()) {
        if (sawEof) {
            problems.push_back("data after EOF");
            break;
        }
        if (file.size() - at < 6) {
            problems.push_back("truncated record");
            break;
        }
        const std::uint32_t words = u32(file, at);
        // A record has at least 3 words, two for its size and one for its function. A size of 0
        // would keep the walk in place forever, and one too large would run past the end; either
        // way the next record can't be found.
        if (words < 3 || static_cast<qsizetype>(words) * 2 > file.size() - at) {
            problems.push_back("record size out of range");
            break;
        }
        ReadRecord record;
        record.function = u16(file, at + 4);
        record.bytes = file.mid(at + 6, static_cast<qsizetype>(words) * 2 - 6);
        for (qsizetype p = 0; p + 1 < record.bytes.size(); p += 2) {
            record.words.push_back(static_cast<std::int16_t>(u16(record.bytes, p)));
        }
        largest = std::max(largest, words);
        walkedWords += words;
        at += static_cast<qsizetype>(words) * 2;

        switch (record.function) {
            case 0x0000:
                sawEof = true;
                if (words != 3) {
                    problems.push_back("EOF record size not 3");
                }
                break;
            case CreatePen:
                objects.create(0);
                break;
            case CreateBrush:
                objects.create(1);
                break;
            case CreateFont:
                objects.create(2);
                break;
            case SelectObject:
                // A record without parameters passes -1, which alive() rejects, so it is reported
                // as a problem.
                objects.select(record.words.empty() ? -1 : record.words[0]);
                break;
            case DeleteObject:
                objects.remove(record.words.empty() ? -1 : record.words[0]);
                break;
            case SaveDc:
                objects.save();
                break;
            case RestoreDc:
                objects.restore(record.words.empty() ? 0 : record.words[0]);
                break;
            default:
                break;
        }
        reading.records.push_back(std::move(record));
    }
    if (!sawEof) {
        problems.push_back("no EOF record");
    }
    if (walkedWords != fileWords) {
        problems.push_back("record sizes do not add up to the header file size");
    }
    if (largest != reading.maxRecordWords) {
        problems.push_back("header max record " + std::to_string(reading.maxRecordWords) + ", largest is " +
                           std::to_string(largest));
    }
    objects.finish();
    reading.usedObjects = objects.tableSize();
    // Slots are reused, so the announced number must match the peak, not the count of create
    // records.
    if (reading.usedObjects != reading.announcedObjects) {
        problems.push_back("header announces " + std::to_string(reading.announcedObjects) + " objects, table needs " +
                           std::to_string(reading.usedObjects));
    }
    return reading;
}

std::vector<ReadPoint> polylinePoints(const ReadRecord& record) {
    std::vector<ReadPoint> points;
    if (record.words.empty()) {
        return points;
    }
    const int count = record.words[0];
    // 2 + 2 * i is the index of the point's y word, so a count too large for the record yields
    // just the complete points: {2, 10, 20, 110, 20} gives two, and without its last word one.
    for (int i = 0; i < count && 2 + 2 * static_cast<std::size_t>(i) < record.words.size(); ++i) {
        points.push_back(
            {record.words[1 + 2 * static_cast<std::size_t>(i)], record.words[2 + 2 * static_cast<std::size_t>(i)]});
    }
    return points;
}

QByteArray extTextOutText(const ReadRecord& record) {
    if (record.words.size() < 4) {
        return {};
    }
    const int length = record.words[2];
    const int options = record.words[3];
    // Without the rectangle the text starts after 4 words: y, x, length and options. The rectangle
    // adds 4 more. Cutting to length drops a byte that pads an odd-length text.
    const qsizetype start = (options & 0x0006) != 0 ? 16 : 8;  // a rectangle follows with ETO_OPAQUE/CLIPPED
    return record.bytes.mid(start, length);
}

ReadFont fontOf(const ReadRecord& record) {
    ReadFont font;
    // Nine words are the fixed part ahead of the face name: five numbers, then eight single-byte
    // fields beginning with italic at byte 10. A shorter record gives the default font.
    if (record.words.size() < 9) {
        return font;
    }
    font.height = record.words[0];
    font.escapement = record.words[2];
    font.weight = record.words[4];
    font.italic = record.bytes[10] != 0;
    const QByteArray face = record.bytes.mid(18);
    font.faceName = QString::fromLatin1(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')));
    return font;
}

std::vector<ReadPoint> joinedPolylines(const WmfReading& reading) {
    std::vector<ReadPoint> joined;
    for (const ReadRecord* record : reading.find(Polyline)) {
        const std::vector<ReadPoint> points = polylinePoints(*record);
        auto from = points.begin();
        // A chunk that starts where the last one ended repeats that point, which is dropped:
        // points 0 to 3 and 3 to 5 become 0 to 5. Lines that don't touch are appended too, with no
        // mark between them.
        if (!joined.empty() && !points.empty() && joined.back() == points.front()) {
            ++from;
        }
        joined.insert(joined.end(), from, points.end());
    }
    return joined;
}

}  // namespace gentrans::wmf::test
