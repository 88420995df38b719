/*
 * Declares a fixed-size widget that needs no start or stop calls, since being shown or hidden
 * drives its animation.
 */
#pragma once

#include <QWidget>

class QVariantAnimation;

// An indeterminate circular progress indicator.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 36, QColor color = QColor());
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_animation;
    int _diameter;
    // When invalid, the default, each paint takes the palette's highlight colour.
    QColor _color;
    qreal _angle = 0;
};
