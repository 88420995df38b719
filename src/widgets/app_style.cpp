/*
 * Draws and measures drop-downs that are not editable, and leaves every other control to Fusion.
 * Each override first asks plainComboBox() whether the option is such a drop-down and passes it to
 * the base style if not. The frame and arrow come from drawComplexControl(), the icon and text
 * from drawControl(), and both take their places from subControlRect(), which also serves
 * hit-testing. sizeFromContents() reserves room with the same constants, so a change of measure
 * reaches all of them.
 */
#include "widgets/app_style.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace {

// Gives null for a missing option, an option of another type and an editable drop-down, whose text
// is shown by a line edit of its own.
const QStyleOptionComboBox *plainComboBox(const QStyleOption *option)
{
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
    return combo && !combo->editable ? combo : nullptr;
}

// Blends from a (t = 0) to b (t = 1): channels of 255 and 239 at 0.5 give 247. The result is
// opaque, as alpha is not carried over.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

// The base is named explicitly so that the platform's default style is not used; the proxy takes
// ownership of it.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// A second call changes nothing while this style is in place. The application takes ownership of
// the style.
void AppStyle::install()
{
    if (!qobject_cast<AppStyle *>(QApplication::style()))
        QApplication::setStyle(new AppStyle());
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *combo = control == CC_ComboBox ? plainComboBox(option) : nullptr;
    if (!combo) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Colours are read from the Active or Disabled group by name, so a drop-down looks the same
    // when its window is not the active one.
    const QPalette &pal = combo->palette;
    const bool enabled = combo->state & State_Enabled;
    const bool focus = enabled && (combo->state & State_HasFocus);
    const bool hover = enabled && (combo->state & State_MouseOver);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The outline: muted at rest, the text colour under the mouse, the accent (2 px) with focus.
    QColor border = pal.color(QPalette::Active, QPalette::PlaceholderText);
    qreal width = 1;
    // The order decides between states that hold together: disabled wins over all, and focus wins
    // over the mouse.
    if (!enabled)
        border = pal.color(QPalette::Disabled, QPalette::Text);
    else if (focus)
        border = pal.color(QPalette::Active, QPalette::Highlight), width = 2;
    else if (hover)
        border = pal.color(QPalette::Active, QPalette::Text);
    const QColor fill = enabled ? pal.color(QPalette::Active, QPalette::Base)
                                : mix(pal.color(QPalette::Active, QPalette::Base), pal.color(QPalette::Active, QPalette::Window), 0.5);
    // A pen is centred on its path, so the frame moves in by half the pen's width: 0.5 for the
    // thin outline, 1 for the focused one. Without this the outer half would fall outside the
    // control.
    const QRectF frame = QRectF(combo->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter->setPen(QPen(border, width));
    painter->setBrush(fill);
    painter->drawRoundedRect(frame, radius, radius);

    // The arrow: a plain triangle, no frame or separator around it.
    const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    // Taken through QRectF because the centre of a QRect is rounded to whole pixels. An arrow area
    // 32 wide starting at x 68 has its centre at 84, and the triangle runs from 79 to 89.
    const QPointF c = QRectF(arrow).center();
    QPainterPath triangle;
    triangle.moveTo(c.x() - 5, c.y() - 2.5);
    triangle.lineTo(c.x() + 5, c.y() - 2.5);
    triangle.lineTo(c.x(), c.y() + 2.5);
    triangle.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->setBrush(enabled ? pal.color(QPalette::Active, QPalette::PlaceholderText) : pal.color(QPalette::Disabled, QPalette::Text));
    painter->drawPath(triangle);
    painter->restore();
}

// Draws only the contents, on top of the field that drawComplexControl() paints. The clip keeps
// the icon and text out of the arrow's area.
void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *combo = element == CE_ComboBoxLabel ? plainComboBox(option) : nullptr;
    if (!combo) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QRect field = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
    painter->save();
    painter->setClipRect(field);
    if (!combo->currentIcon.isNull()) {
        const QIcon::Mode mode = combo->state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap = combo->currentIcon.pixmap(combo->iconSize, painter->device()->devicePixelRatio(), mode);
        QRect iconRect(field.left(), field.top() + (field.height() - combo->iconSize.height()) / 2, combo->iconSize.width(),
                       combo->iconSize.height());
        // Positions are worked out for left-to-right and then mirrored within the field, so in a
        // right-to-left layout the icon stands at the right.
        iconRect = visualRect(combo->direction, field, iconRect);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
        // The text gives way to the icon and a gap of 6: an icon 16 wide takes 22 from the field.
        field = visualRect(combo->direction, field, field.adjusted(combo->iconSize.width() + 6, 0, 0, 0));
    }
    if (!combo->currentText.isEmpty()) {
        // QComboBox passes its placeholder as the current text while nothing is chosen.
        const auto *box = qobject_cast<const QComboBox *>(widget);
        // Needs the real widget, since the option does not say whether its text is a placeholder.
        // Without a QComboBox the text is drawn as a chosen value.
        const bool placeholder = box && box->currentIndex() < 0 && !box->placeholderText().isEmpty();
        const QPalette &pal = combo->palette;
        QColor color = placeholder ? pal.color(QPalette::Active, QPalette::PlaceholderText) : pal.color(QPalette::Active, QPalette::Text);
        if (!(combo->state & State_Enabled))
            color = pal.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(color);
        // Shortened to the width left after the icon, so this has to follow the change to field
        // above.
        const QString text = combo->fontMetrics.elidedText(combo->currentText, Qt::ElideRight, field.width());
        painter->drawText(field, int(visualAlignment(combo->direction, Qt::AlignLeft | Qt::AlignVCenter)) | Qt::TextSingleLine, text);
    }
    painter->restore();
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    const auto *combo = control == CC_ComboBox ? plainComboBox(option) : nullptr;
    if (!combo)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect r = combo->rect;
    switch (subControl) {
    case SC_ComboBoxFrame:
        return r;
    case SC_ComboBoxArrow:
        // QRect::right() is the last pixel inside, hence the + 1. A control 100 wide at x 0 gives
        // 99 - 32 + 1 = 68, so the arrow covers 68 to 99.
        return visualRect(combo->direction, r, QRect(r.right() - arrowWidth + 1, r.top(), arrowWidth, r.height()));
    case SC_ComboBoxEditField:
        // In the same control the text covers 11 to 67 and ends just before the arrow.
        return visualRect(combo->direction, r, r.adjusted(textInset, 2, -arrowWidth, -2));
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize, const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // The width is built from this style's own measures, not Fusion's: contents of 80 give 80 + 11
    // + 32 + 4 = 127, which leaves an edit field of 84. The height is Fusion's, raised to
    // minHeight if it is lower.
    if (type == CT_ComboBox && plainComboBox(option))
        size = QSize(contentsSize.width() + textInset + arrowWidth + 4, qMax(size.height(), minHeight));
    return size;
}
