#include "widgets/bottom_sheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kTopGap = 24; // the dimmed strip that stays visible above a full sheet
}

BottomSheet::BottomSheet(QWidget *context, int cornerRadius)
    : ModalDialog(context, false, QString(), Look::transparent), _radius(cornerRadius)
{
    setObjectName(QStringLiteral("bottomSheet"));
    // The card sits at the bottom, across the window (up to maxWidth), instead of the middle.
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kTopGap, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    outer->addWidget(card(), 0, Qt::AlignHCenter | Qt::AlignBottom);
    if (auto *cardLayout = card()->layout())
        cardLayout->setContentsMargins(0, _radius / 2, 0, 0);

    _scroll = new QScrollArea(card());
    _scroll->setObjectName(QStringLiteral("bottomSheetScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#bottomSheetBody { background: transparent; }"));
    contentLayout()->addWidget(_scroll);
}

void BottomSheet::setBody(QWidget *body)
{
    _body = body;
    _body->setObjectName(_body->objectName().isEmpty() ? QStringLiteral("bottomSheetBody") : _body->objectName());
    _body->setAutoFillBackground(false);
    _scroll->setWidget(body);
    fitContent();
}

void BottomSheet::fitContent()
{
    const int width = qMin(this->width(), maxWidth);
    card()->setFixedWidth(width);
    if (!_body)
        return;
    const int room = qMax(0, height() - kTopGap - _radius / 2);
    int wanted = _body->sizeHint().height();
    if (_body->hasHeightForWidth())
        wanted = qMax(wanted, _body->heightForWidth(width));
    _scroll->setFixedHeight(qMin(wanted, room));
}

void BottomSheet::resizeEvent(QResizeEvent *event)
{
    ModalDialog::resizeEvent(event);
    fitContent();
}

void BottomSheet::paintEvent(QPaintEvent *event)
{
    ModalDialog::paintEvent(event); // the dimmed window
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = card()->geometry();
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0, 0, 0, _radius), _radius, _radius); // rounded at the top only
    p.setClipRect(r);
    p.fillPath(path, darkTheme() ? QColor(0x2b, 0x29, 0x30) : QColor(0xf7, 0xf2, 0xfa));
}
