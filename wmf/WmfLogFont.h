#pragma once

#include <QByteArray>

#include <cstdint>

namespace gentrans::wmf {

// The fields of a CreateFontIndirect record ([MS-WMF] 2.2.1.2 Font) that this writer sets.
struct WmfLogFont {
    int height = 0;      // negative: character height in logical units
    int escapement = 0;  // tenths of a degree, counter-clockwise as seen
    int weight = 400;    // 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QByteArray faceName;  // at most 31 bytes, Latin-1

    friend bool operator==(const WmfLogFont&, const WmfLogFont&) = default;
};

}  // namespace gentrans::wmf
