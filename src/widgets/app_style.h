#pragma once

#include <QProxyStyle>

// The one look of the application's controls, over Fusion on every platform. Drop-downs are
// drawn as outlined fields: the chosen value in the text colour, the placeholder (no value
// chosen) alone in the muted placeholder colour, and a plain arrow without a frame of its own.
// Forms style no drop-down themselves: they get this look wherever they are.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    // Makes this the style of the whole application; call once the application object exists.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;

    // The drop-down's measures, shared by drawing and hit-testing.
    static constexpr int radius = 6;
    static constexpr int textInset = 11;
    static constexpr int arrowWidth = 32;
    static constexpr int minHeight = 34;
};
