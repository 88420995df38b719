#include "widgets/bottom_sheet.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

namespace {
constexpr int kTopGap = 24; // the dimmed strip that stays visible above a full sheet

// The grip on a sheet's top edge: a short bar that the mouse drags up and down. It reports
// how far the pointer went from where the drag began, in screen pixels, so the sheet can
// grow or shrink under it while it moves.
class DragHandle : public QWidget
{
public:
    DragHandle(QWidget *parent, std::function<void()> started, std::function<void(int)> moved, std::function<void(int)> ended)
        : QWidget(parent), _started(std::move(started)), _moved(std::move(moved)), _ended(std::move(ended))
    {
        setObjectName(QStringLiteral("bottomSheetHandle"));
        setAccessibleName(QStringLiteral("Arrastar"));
        setFixedHeight(20);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ModalDialog::darkTheme() ? QColor(0x93, 0x8f, 0x99) : QColor(0x79, 0x74, 0x7e, 0x99));
        const QRectF bar(width() / 2.0 - 16, height() / 2.0 - 2, 32, 4);
        p.drawRoundedRect(bar, 2, 2);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        _from = event->globalPosition().toPoint().y();
        _dragging = true;
        _started();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_dragging)
            _moved(event->globalPosition().toPoint().y() - _from);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_dragging || event->button() != Qt::LeftButton)
            return;
        _dragging = false;
        _ended(event->globalPosition().toPoint().y() - _from);
    }

private:
    std::function<void()> _started;
    std::function<void(int)> _moved, _ended;
    int _from = 0;
    bool _dragging = false;
};

// What a user types in or chooses from: a picker (a read-only field that opens a dialog) is
// not one.
bool isField(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// The first field of `body` in the keyboard's order that can take the focus now.
QWidget *firstField(QWidget *body, const QWidget *window)
{
    QWidget *start = body;
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (body->isAncestorOf(w) && isField(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window)
            && w->isEnabledTo(window))
            return w;
    }
    return nullptr;
}

} // namespace

BottomSheet::BottomSheet(QWidget *context, int cornerRadius, bool dismissable)
    : ModalDialog(context, dismissable, QString(), Look::transparent), _radius(cornerRadius)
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
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    _scroll->setFocusPolicy(Qt::NoFocus);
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
    if (dismissable)
        setCloseOnDragDown(true);
}

void BottomSheet::showEvent(QShowEvent *event)
{
    ModalDialog::showEvent(event);
    if (!_body)
        return;
    QWidget *given = focusWidget();
    if (given && given != this && isAncestorOf(given))
        return;
    if (QWidget *field = firstField(_body, this))
        field->setFocus(Qt::TabFocusReason);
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
    if (withActions) {
        _footer->layout()->setContentsMargins(m.left(), 0, m.right(), _footerBottom);
        // Measured as they are now: a button just shown or hidden is not yet in the layouts'
        // remembered sizes.
        if (_actions->layout())
            _actions->layout()->invalidate();
        _actions->updateGeometry();
    }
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
    // A sheet of a set height (or one being dragged) gives its content what is left of it.
    std::optional<int> cardHeight = _dragHeight;
    if (!cardHeight && _fraction)
        cardHeight = int(available * *_fraction);
    if (cardHeight) {
        int chrome = _radius / 2 + (_handle ? _handle->height() + contentLayout()->spacing() : 0);
        if (withActions)
            chrome += _footer->sizeHint().height() + contentLayout()->spacing();
        wanted = qMax(0, *cardHeight - chrome);
    }
    if (_handle)
        room = qMax(0, room - _handle->height() - contentLayout()->spacing());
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
    if (covered && isVisible() && size() != covered->size()) {
        // The smaller content lowers the window's minimum first (the card's layout, then the
        // window's, which would otherwise wait for their queued layout requests).
        card()->layout()->activate();
        card()->updateGeometry();
        if (layout())
            layout()->activate();
        setGeometry(covered->geometry());
    }
}

void BottomSheet::setFillsHeight(bool fills)
{
    _fillsHeight = fills;
    fitContent();
}

void BottomSheet::ensureHandle()
{
    if (_handle)
        return;
    _handle = new DragHandle(
        card(), [this] { dragStarted(); }, [this](int dy) { dragMoved(dy); }, [this](int dy) { dragEnded(dy); });
    contentLayout()->insertWidget(0, _handle);
    fitContent();
}

void BottomSheet::setResizable(double minimum, double maximum, double initial)
{
    _minFraction = minimum;
    _maxFraction = maximum;
    _fraction = qBound(minimum, initial, maximum);
    ensureHandle();
    fitContent();
}

void BottomSheet::setCloseOnDragDown(bool close)
{
    _closeOnDragDown = close;
    if (close)
        ensureHandle();
}

void BottomSheet::dragStarted()
{
    _dragStartHeight = card()->height();
    _dragStartFraction = _fraction;
}

void BottomSheet::dragMoved(int dy)
{
    if (height() <= 0)
        return;
    if (_dragStartFraction) {
        // Up grows the sheet, down shrinks it, within its bounds; below the lower bound a
        // sheet that closes on a drag follows the pointer down.
        const double wanted = *_dragStartFraction - double(dy) / height();
        _fraction = qBound(_minFraction, wanted, _maxFraction);
        _dragHeight.reset();
        if (_closeOnDragDown && wanted < _minFraction)
            _dragHeight = qMax(0, _dragStartHeight - dy);
    } else if (_closeOnDragDown) {
        _dragHeight = qBound(0, _dragStartHeight - dy, _dragStartHeight);
    }
    fitContent();
}

void BottomSheet::dragEnded(int dy)
{
    const int base = _dragStartFraction ? int(height() * _minFraction) : _dragStartHeight;
    const int past = _dragStartFraction ? _dragStartHeight - dy - base : -dy;
    _dragHeight.reset();
    if (_closeOnDragDown && -past > base * closeDragFraction) {
        finish(ModalDialog::Dismissed);
        return;
    }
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
