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
    // The sheet's own surface shows through the scrolling area, as under the action buttons.
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport,"
                                          " QScrollArea > QWidget > QWidget#bottomSheetBody { background: transparent; }"));
    contentLayout()->addWidget(_scroll);

    _footer = new QWidget(card());
    _footer->setObjectName(QStringLiteral("bottomSheetActions"));
    auto *footerLayout = new QVBoxLayout(_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    _footer->hide();
    contentLayout()->addWidget(_footer);
}

void BottomSheet::setActions(QWidget *actions)
{
    if (_actions)
        _actions->deleteLater();
    _actions = actions;
    if (_actions) {
        _footer->layout()->addWidget(_actions); // takes it out of the body
        _footer->show();
    } else {
        _footer->hide();
    }
    if (_body) {
        // The buttons keep the look that the body gives them, and its side margins.
        _footer->setStyleSheet(_body->styleSheet());
        if (auto *bodyLayout = _body->layout()) {
            const QMargins m = bodyLayout->contentsMargins();
            _footerBottom = m.bottom();
            bodyLayout->setContentsMargins(m.left(), m.top(), m.right(), 0);
        }
    }
    fitContent();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::StyleChange && _actions)
        _footer->setStyleSheet(_body->styleSheet());
    return ModalDialog::eventFilter(watched, event);
}

void BottomSheet::setBody(QWidget *body)
{
    _body = body;
    _body->setObjectName(_body->objectName().isEmpty() ? QStringLiteral("bottomSheetBody") : _body->objectName());
    _scroll->setWidget(body);
    _body->setAutoFillBackground(false); // after setWidget, which turns it on
    _body->installEventFilter(this);
    fitContent();
}

void BottomSheet::fitContent()
{
    const int width = qMin(this->width(), maxWidth);
    card()->setFixedWidth(width);
    if (!_body)
        return;
    const bool withActions = _actions && !_footer->isHidden();
    const QMargins m = _body->layout() ? _body->layout()->contentsMargins() : QMargins();
    if (withActions)
        _footer->layout()->setContentsMargins(m.left(), 0, m.right(), _footerBottom);
    // The window it covers gives the height: the sheet itself may have grown past it (below).
    auto *covered = parentWidget();
    const int available = covered && isVisible() ? covered->height() : height();
    int room = qMax(0, available - kTopGap - _radius / 2);
    if (withActions) {
        // The buttons come first: the content scrolls in what is left above them.
        room = qMax(0, room - _footer->sizeHint().height() - contentLayout()->spacing());
    }
    int wanted = _body->sizeHint().height();
    if (_body->hasHeightForWidth())
        wanted = qMax(wanted, _body->heightForWidth(width));
    if (_fillsHeight)
        wanted = qMax(wanted, room);
    _scroll->setFixedHeight(qMin(wanted, room));
    if (withActions && wanted > room) {
        // The buttons line up with the fields, which give way to the scroll bar.
        _footer->layout()->setContentsMargins(m.left(), 0, m.right() + _scroll->verticalScrollBar()->sizeHint().width(),
                                              _footerBottom);
    }
    // A button that appears in the actions row lays the window out at once, before the sheet
    // could make room for it, and the sheet grows past the window it covers: it takes that
    // window's size again (and fits itself once more, in the resize).
    if (covered && isVisible() && size() != covered->size())
        setGeometry(covered->geometry());
}

void BottomSheet::setFillsHeight(bool fills)
{
    _fillsHeight = fills;
    fitContent();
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
