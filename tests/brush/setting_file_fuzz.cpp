// libFuzzer target for the brush setting file grammar: arbitrary bytes as a package entry's text and as
// single lines, then every setting evaluated on the curves that were accepted. Build with clang and
// -DFUZZ=ON; seeds in fuzz_seeds/setting_file.
#include "brush.h"
#include "brush_file.h"
#include "brush_settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    brush::Brush brush;
    brush::ApplyBrushSettingText(text.c_str(), &brush);

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        brush::ApplyBrushSettingLine(text.substr(start, end - start).c_str(), &brush);
        start = end + 1;
    }

    // Every accepted curve holds 2 to 8 points in x order.
    const float inputs[brush::INPUT_COUNT] = {0.5f, 1.0f, -1.0f, 0.25f, 2.0f, 90.0f, -3.0f};
    for (int s = 0; s < brush::BRUSH_SETTINGS_COUNT; s++) {
        const brush::Mapping& mapping = brush.get_mapping(s);
        for (int i = 0; i < brush::INPUT_COUNT; i++) {
            const brush::CurvePoints& curve = mapping.curve(i);
            if (curve.n == 0) continue;
            if (curve.n < 2 || curve.n > 8) __builtin_trap();
            for (int k = 0; k < curve.n; k++) {
                if (!std::isfinite(curve.xvalues[k]) || !std::isfinite(curve.yvalues[k])) __builtin_trap();
                if (k > 0 && curve.xvalues[k] < curve.xvalues[k - 1]) __builtin_trap();
            }
        }
        (void)mapping.calculate(inputs);
    }
    return 0;
}
