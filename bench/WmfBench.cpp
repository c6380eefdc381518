// Metafile writing of long curves without any thinning: the engine alone must stay linear.
#include "wmf/WmfPaintDevice.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <cmath>
#include <vector>

namespace {

// The two point counts differ tenfold, so linear writing shows as about ten times the time at
// equal items per second.
void BM_WmfPolylines(benchmark::State& state) {
    const int curves = 19;
    const auto points = static_cast<int>(state.range(0));
    std::vector<std::vector<QPointF>> data(curves);
    for (int c = 0; c < curves; ++c) {
        data[c].reserve(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) {
            const double t = 5.0 * i / points;
            // x runs from 0 to just below 900 and y stays between 30 and 530, so the curves lie
            // inside the 912 x 560 device.
            data[c].emplace_back(900.0 * t / 5.0, 280.0 - 250.0 * std::exp(-t) * std::sin(20 * t + c));
        }
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        gentrans::WmfPaintDevice device(912, 560);
        {
            // The inner block ends the painter before the bytes are taken from the device.
            QPainter painter(&device);
            for (int c = 0; c < curves; ++c) {
                // The last hue is 18 * 19 = 342, within HSV's limit of 359.
                painter.setPen(QColor::fromHsv(c * 19, 255, 200));
                painter.drawPolyline(data[c].data(), points);
            }
        }
        bytes = device.toByteArray().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * curves * points);
}
BENCHMARK(BM_WmfPolylines)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
