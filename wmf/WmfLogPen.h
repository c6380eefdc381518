#pragma once

#include <cstdint>

namespace gentrans::wmf {

// The fields of a CreatePenIndirect record ([MS-WMF] 2.2.1.4 LogPen).
struct WmfLogPen {
    std::uint16_t style = 0;  // PS_* line style, possibly with end-cap and join bits
    int width = 0;            // logical units; 0 draws one device pixel
    std::uint32_t color = 0;  // COLORREF 0x00BBGGRR

    friend bool operator==(const WmfLogPen&, const WmfLogPen&) = default;
};

}  // namespace gentrans::wmf
