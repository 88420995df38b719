/*
 * Draws a three-quarter arc whose angle comes from an endless animation, each step storing the
 * angle and requesting a repaint.
 */
#include "widgets/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(QWidget *parent, int diameter, QColor color)
    : QWidget(parent), _animation(new QVariantAnimation(this)), _diameter(diameter), _color(color)
{
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("Carregando"));
    setFixedSize(sizeHint());
    _animation->setStartValue(0.0);
    _animation->setEndValue(360.0);
    _animation->setDuration(1200);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _angle = v.toReal();
        update();
    });
}

QSize Spinner::sizeHint() const { return {_diameter, _diameter}; }

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _animation->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color.isValid() ? _color : palette().color(QPalette::Highlight);
    QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Half of the 4-wide pen falls outside the path, so the inset of 3 keeps the stroke unclipped;
    // a diameter of 36 leaves a 30-wide arc.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Angles are in sixteenths of a degree, counter-clockwise when positive, so the minus sign
    // turns it clockwise: 90 becomes -1440.
    p.drawArc(r, int(-_angle * 16), 270 * 16);
}
