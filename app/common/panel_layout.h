// The status panel's fields as both windows draw them: each field's area, its texts and where
// they stand, the colours and the bar's formula. The words and numbers in them are
// frontend/status_fields.h.
#pragma once

#include <cstdint>

#include "frontend/status_fields.h"

namespace norvane::panel {

// An area in client pixels: left, top, right, bottom, the right and bottom edges exclusive.
struct Area {
  int left, top, right, bottom;
};
// A text's top-left corner in client pixels.
struct Spot {
  int x, y;
};

// The colours: the classic desktop's scroll-bar system colour (the window background and the
// fields), the bar's field and the bar.
struct Colour {
  std::uint8_t red, green, blue;
};
inline constexpr Colour kSystemColour{0xC8, 0xC8, 0xC8};
inline constexpr Colour kBarBackground{255, 255, 255};
inline constexpr Colour kBarColour{255, 0, 0};

inline constexpr char kDateLine[] = "Date: 2023/03/28";
inline constexpr Spot kDateAt{300, 25};

inline constexpr Spot kLogoAt{435, 15};
inline constexpr int kLogoWidth = 87;
inline constexpr int kLogoHeight = 28;

inline constexpr Area kElapsedField{160, 70, 335, 90};
inline constexpr char kElapsedLabel[] = "Elapsed Time:              sec";  // 30 characters
inline constexpr Spot kElapsedLabelAt{160, 70};
inline constexpr Spot kSecondsAt{270, 70};

inline constexpr Area kBarField{10, 105, 520, 125};
inline constexpr int kBarWidthAt100 = 510;
inline constexpr Area kProgressField{10, 140, 130, 160};
inline constexpr char kProgressLabel[] = "Progress:            %";  // 22 characters
inline constexpr Spot kProgressLabelAt{10, 140};
inline constexpr Spot kPercentAt{85, 140};

inline constexpr Area kStatusField{160, 140, 300, 160};
inline constexpr char kStatusLabel[] = "Status: ";  // with its trailing blank
inline constexpr Spot kStatusLabelAt{160, 140};
inline constexpr Spot kPhaseAt{209, 140};

inline constexpr Area kCounterField{320, 140, 540, 160};
inline constexpr Spot kCounterAt{320, 140};

// What each field with a background fill clears before it draws, and the only area its texts
// are drawn in: the field widened to the right up to the next field of its row, or up to the
// client area's right edge. The widening lies on the window's background, which has the fields'
// colour, so it looks the same; but it clears what a text wider than its field left there (a
// font wider than the reference platform's draws "Programming" past the status field), which
// the field alone would leave standing until the window is covered and repainted.
inline constexpr int kClientRight = 538;  // the 544-pixel window less its two 3-pixel borders
inline constexpr Area kElapsedRoom{kElapsedField.left, kElapsedField.top, kClientRight,
                                   kElapsedField.bottom};
inline constexpr Area kProgressRoom{kProgressField.left, kProgressField.top, kStatusField.left,
                                    kProgressField.bottom};
inline constexpr Area kStatusRoom{kStatusField.left, kStatusField.top, kCounterField.left,
                                  kStatusField.bottom};
inline constexpr Area kCounterRoom{kCounterField.left, kCounterField.top, kClientRight,
                                   kCounterField.bottom};

// Right edge of the red bar for a progress in percent: 510 pixels stand for 100 %, the division
// truncating toward zero. No bar is drawn when it is not right of the field's left edge.
constexpr int ProgressBarRight(std::int32_t progress) {
  return kBarField.left + progress * kBarWidthAt100 / 100;
}

}  // namespace norvane::panel
