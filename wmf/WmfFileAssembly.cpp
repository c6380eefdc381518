/*
 * Builds a complete metafile in memory by putting two headers and an end record around drawing
 * records that are already encoded. Numbers go out low byte first through two small helpers,
 * whatever the byte order of the machine. The size fields count 16-bit words, not bytes.
 */
#include "wmf/WmfFileAssembly.h"

#include <algorithm>
#include <array>

namespace gentrans::wmf {

namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr int UnitsPerInch = 96;
constexpr std::uint32_t HeaderRecordWords = 9;
constexpr std::uint32_t EofRecordWords = 3;

void putWord(QByteArray& out, std::uint16_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void putDword(QByteArray& out, std::uint32_t value) {
    putWord(out, static_cast<std::uint16_t>(value & 0xFFFF));
    putWord(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

QByteArray assemblePlaceableMetafile(int width, int height, const QByteArray& records, std::uint32_t maxRecordWords,
                                     int objects) {
    const std::array<std::uint16_t, 10> placeable = {
        static_cast<std::uint16_t>(PlaceableKey & 0xFFFF),
        static_cast<std::uint16_t>(PlaceableKey >> 16),
        0,  // handle
        0,  // left
        0,  // top
        static_cast<std::uint16_t>(width),
        static_cast<std::uint16_t>(height),
        UnitsPerInch,
        0,  // reserved, two words
        0,
    };
    std::uint16_t checksum = 0;

    QByteArray out;
    // 22 + 18 + 6 = 46 bytes around the records, so the appends below need no reallocation.
    out.reserve(22 + 2 * static_cast<qsizetype>(HeaderRecordWords + EofRecordWords) + records.size());
    for (std::uint16_t w : placeable) {
        putWord(out, w);
        // The checksum is the XOR of the ten words before it.
        checksum ^= w;
    }
    putWord(out, checksum);

    // The placeable header is not counted: 100 bytes of records give 9 + 50 + 3 = 62 words.
    const auto fileWords = HeaderRecordWords + static_cast<std::uint32_t>(records.size() / 2) + EofRecordWords;
    putWord(out, 1);  // memory metafile
    putWord(out, HeaderRecordWords);
    putWord(out, 0x0300);
    putDword(out, fileWords);
    putWord(out, static_cast<std::uint16_t>(std::clamp(objects, 0, 0xFFFF)));
    // The end record may itself be the longest, so the value is at least 3.
    putDword(out, std::max(maxRecordWords, EofRecordWords));
    putWord(out, 0);  // number of members, unused

    out.append(records);

    putDword(out, EofRecordWords);
    putWord(out, 0);
    return out;
}

}  // namespace gentrans::wmf
