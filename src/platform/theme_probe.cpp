#include "platform/theme_probe.h"

#include <QByteArray>
#include <QtGlobal>

namespace ThemeProbe {

namespace {
std::optional<bool> &pinned()
{
    static std::optional<bool> answer;
    return answer;
}
} // namespace

bool platformPrefersDark();

void setAnswerForTesting(std::optional<bool> dark) { pinned() = dark; }

bool systemPrefersDark()
{
    if (pinned())
        return *pinned();
    return platformPrefersDark();
}

#ifndef Q_OS_WIN
// Qt 6.4 cannot ask the desktop for its colour scheme; a dark GTK theme is the one hint
// that Linux desktops export to the session. Without it the light theme stands.
bool platformPrefersDark()
{
    const QByteArray gtkTheme = qgetenv("GTK_THEME").toLower();
    return gtkTheme.contains(":dark") || gtkTheme.endsWith("-dark");
}
#endif

} // namespace ThemeProbe
