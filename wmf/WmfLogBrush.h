#pragma once

#include <cstdint>

namespace gentrans::wmf {

// The fields of a CreateBrushIndirect record ([MS-WMF] 2.2.2.10 LogBrush).
struct WmfLogBrush {
    std::uint16_t style = 0;  // BS_SOLID, BS_NULL or BS_HATCHED
    std::uint32_t color = 0;  // COLORREF 0x00BBGGRR
    std::uint16_t hatch = 0;  // HS_* when hatched

    friend bool operator==(const WmfLogBrush&, const WmfLogBrush&) = default;
};

}  // namespace gentrans::wmf
