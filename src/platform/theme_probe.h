#pragma once

#include <optional>

// Asks the operating system whether applications should be dark.
namespace ThemeProbe {
bool systemPrefersDark();
// Tests pin the answer; none gives the real probe back.
void setAnswerForTesting(std::optional<bool> dark);
}
