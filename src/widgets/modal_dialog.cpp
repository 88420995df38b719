#include "widgets/modal_dialog.h"

#include "widgets/focus_rows.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

// The time of the latest mouse press of the application, on the clock of the input events
// (the one the system's double clicks are measured with). A dialog takes it as it shows: a press
// on the dialog that makes a double click with it is the second click of the double click whose
// first click opened the dialog. Events the program makes itself carry no time (0) and count not.
class PressClock : public QObject
{
public:
    using QObject::QObject;
    std::optional<quint64> last;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            if (const quint64 at = static_cast<QInputEvent *>(event)->timestamp())
                last = at;
        return false;
    }
};

PressClock *pressClock()
{
    static QPointer<PressClock> clock;
    if (!clock && qApp) {
        clock = new PressClock(qApp);
        qApp->installEventFilter(clock);
    }
    return clock;
}

bool isEnter(const QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// A button that does one thing when pressed (a command, not a choice that stays pressed).
bool commandButton(const QObject *object)
{
    const auto *button = qobject_cast<const QAbstractButton *>(object);
    return button && !button->isCheckable()
           && (qobject_cast<const QPushButton *>(button) || qobject_cast<const QToolButton *>(button));
}

// The card itself: a rounded surface; transparent for the waiting dialog.
class Card : public QFrame
{
public:
    Card(QWidget *parent, bool transparent, int radius) : QFrame(parent), _transparent(transparent), _radius(radius)
    {
        setObjectName(QStringLiteral("modalCard"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_transparent)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), _radius, _radius);
        p.fillPath(path, ModalDialog::darkTheme() ? QColor(0x2b, 0x29, 0x30) : QColor(0xf7, 0xf2, 0xfa));
    }

private:
    bool _transparent;
    int _radius;
};

// Hands the end of a dialog to one awaiting coroutine exactly once: when it finishes, or
// when it is destroyed while still open.
class CloseWatcher : public QObject
{
    Q_OBJECT
public:
    explicit CloseWatcher(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &CloseWatcher::end);
        connect(dialog, &QObject::destroyed, this, [this] { end(ModalDialog::Dismissed); });
    }
    void end(int code)
    {
        if (_ended)
            return;
        _ended = true;
        Q_EMIT closed(code);
    }

Q_SIGNALS:
    void closed(int code);

private:
    bool _ended = false;
};

// The dialogs on screen, in the order in which they were shown: a dialog over another one
// shows that one (with its own backdrop) behind it.
QList<QPointer<ModalDialog>> &openDialogs()
{
    static QList<QPointer<ModalDialog>> list;
    return list;
}

// True while a dialog takes the picture of the window behind it: the paint events that the
// picture causes are no changes of that window.
bool grabbing = false;

constexpr int kBackdropRefreshMs = 120;

using Relations = QList<QPair<QAccessibleInterface *, QAccessible::Relation>>;

// A dialog as assistive technology sees it: a dialog named by its title and labelled by the
// title's text on its card.
class DialogAccessible : public QAccessibleWidget
{
public:
    explicit DialogAccessible(ModalDialog *dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    Relations relations(QAccessible::Relation match) const override
    {
        Relations relations = QAccessibleWidget::relations(match);
        QLabel *title = static_cast<ModalDialog *>(widget())->titleLabel();
        if ((match & QAccessible::Label) && title && !title->isHidden() && !title->text().isEmpty())
            if (QAccessibleInterface *label = QAccessible::queryAccessibleInterface(title))
                relations.append({label, QAccessible::Label});
        return relations;
    }
};

// The title on a dialog's card: a static text that labels its dialog. A reader that speaks a
// dialog as it shows says its name and then each text in it that labels nothing: a title that
// labelled nothing was heard twice.
class TitleAccessible : public QAccessibleWidget
{
public:
    explicit TitleAccessible(QLabel *title) : QAccessibleWidget(title, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    Relations relations(QAccessible::Relation match) const override
    {
        Relations relations = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled)
            if (auto *dialog = qobject_cast<ModalDialog *>(widget()->window()))
                if (QAccessibleInterface *labelled = QAccessible::queryAccessibleInterface(dialog))
                    relations.append({labelled, QAccessible::Labelled});
        return relations;
    }
};

const QString kTitleName = QStringLiteral("modalTitle");

QAccessibleInterface *dialogFactory(const QString &className, QObject *object)
{
    // A dialog of any kind is asked with its own class first and then with ModalDialog.
    if (className == QLatin1String("ModalDialog"))
        return new DialogAccessible(static_cast<ModalDialog *>(object));
    if (className == QLatin1String("QLabel") && object->objectName() == kTitleName
        && qobject_cast<ModalDialog *>(static_cast<QWidget *>(object)->window()))
        return new TitleAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

ModalDialog::ModalDialog(QWidget *context, bool dismissable, const QString &title, Look look, int cornerRadius)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), _dismissable(dismissable),
      _covered(context ? context->window() : nullptr)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&dialogFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    install();
    setObjectName(QStringLiteral("modalDialog"));
    // Opaque: the dialog paints the dimmed window behind it itself (see paintEvent).
    setAttribute(Qt::WA_OpaquePaintEvent);
    _refresh = new QTimer(this);
    _refresh->setSingleShot(true);
    _refresh->setInterval(kBackdropRefreshMs);
    connect(_refresh, &QTimer::timeout, this, [this] {
        refreshBackdrop();
        update();
    });
    setWindowTitle(title.isEmpty() ? QStringLiteral("TARVICO") : title);
    if (!title.isEmpty())
        setAccessibleName(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto *row = new QHBoxLayout();
    row->addStretch();
    _card = new Card(this, look == Look::transparent, cornerRadius);
    row->addWidget(_card);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto *cardLayout = new QVBoxLayout(_card);
    if (look == Look::card) {
        _card->setMinimumWidth(320);
        _card->setMaximumWidth(560);
        cardLayout->setContentsMargins(24, 24, 24, 20);
    } else {
        cardLayout->setContentsMargins(0, 0, 0, 0);
    }
    cardLayout->setSpacing(16);

    // Named before it has a text: the toolkit asks for a label's accessible interface as its
    // text is set, and the title's interface is the one that labels the dialog.
    _title = new QLabel(_card);
    _title->setObjectName(kTitleName);
    _title->setText(title);
    _title->setWordWrap(true);
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(22);
    _title->setFont(titleFont);
    _title->setVisible(!title.isEmpty());
    _titleRow = new QHBoxLayout();
    _titleRow->setSpacing(12);
    _titleRow->addWidget(_title, 1);
    cardLayout->addLayout(_titleRow);

    _content = new QVBoxLayout();
    _content->setSpacing(12);
    cardLayout->addLayout(_content);

    _actions = new QHBoxLayout();
    _actions->setSpacing(8);
    _actions->addStretch();
    cardLayout->addLayout(_actions);

    if (_covered)
        _covered->installEventFilter(this);
    coverParent();
}

bool ModalDialog::darkTheme()
{
    // Read from the palette itself: it is already the new one while widgets hear of a change.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

ModalDialog::CoresCampos ModalDialog::coresCampos()
{
    if (darkTheme())
        return {QStringLiteral("#1D1B20"), QStringLiteral("#E6E0E9"), QStringLiteral("#938F99"),
                QStringLiteral("#D0BCFF"), QStringLiteral("#2B2930"), QStringLiteral("#49454F")};
    return {QStringLiteral("#FFFFFF"), QStringLiteral("#1D1B20"), QStringLiteral("#79747E"),
            QStringLiteral("#6750A4"), QStringLiteral("#F3EDF7"), QStringLiteral("#CAC4D0")};
}

QPushButton *ModalDialog::addAction(const QString &text, std::function<void()> onClick)
{
    auto *button = new QPushButton(text, _card);
    button->setObjectName(QStringLiteral("modalAction"));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    const QString primary = darkTheme() ? QStringLiteral("#D0BCFF") : QStringLiteral("#6750A4");
    const QString hover = darkTheme() ? QStringLiteral("rgba(208,188,255,0.12)") : QStringLiteral("rgba(103,80,164,0.10)");
    // Drawn without a frame, in one colour: an action that is off is told by its colour alone.
    const QString off = darkTheme() ? QStringLiteral("rgba(230,224,233,0.38)") : QStringLiteral("rgba(29,27,32,0.38)");
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 18px;"
                                         " padding: 9px 14px; font-size: 14px; font-weight: 600; }"
                                         " QPushButton:hover, QPushButton:focus { background: %2; }"
                                         " QPushButton:disabled { color: %3; }")
                              .arg(primary, hover, off));
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    _actions->addWidget(button);
    return button;
}

void ModalDialog::install() { pressClock(); }

void ModalDialog::confirmOnEnter(QWidget *field, QAbstractButton *button)
{
    _enterField = field;
    _enterButton = button;
}

void ModalDialog::finish(int code, const std::function<void()> &callback)
{
    const auto run = callback; // the dialog may go away with the callback's effects
    done(code);
    if (run)
        run();
}

void ModalDialog::reject()
{
    if (_dismissable)
        done(Dismissed);
}

QCoro::Task<int> ModalDialog::openAndWait(ModalDialog *dialog)
{
    QPointer<ModalDialog> guard(dialog);
    CloseWatcher watcher(dialog);
    dialog->open();
    const auto result = co_await qCoro(&watcher, &CloseWatcher::closed);
    if (guard)
        guard->deleteLater();
    co_return result;
}

void ModalDialog::coverParent()
{
    if (_covered) {
        setGeometry(_covered->geometry());
    } else if (auto *screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
}

void ModalDialog::showEvent(QShowEvent *event)
{
    coverParent();
    openDialogs().removeAll(this);
    openDialogs().append(this);
    refreshBackdrop();
    qApp->installEventFilter(this);
    _shownFor.start();
    _pressBeforeShown = pressClock() ? pressClock()->last : std::nullopt;
    _swallowingClick = false;
    _pressedOutside = false;
    _opener.clear();
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        for (QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget())
            _opener.append(w);
    QDialog::showEvent(event);
}

void ModalDialog::returnFocus()
{
    const auto opener = std::exchange(_opener, {});
    // The window behind takes the keys back once the dialog has gone, where the window system
    // gives them to none (as it may when a dialog closes).
    if (QWidget *behind = _covered) {
        QTimer::singleShot(0, behind, [behind] {
            const QWidget *modal = QApplication::activeModalWidget();
            if (behind->isVisible() && !QApplication::activeWindow() && (!modal || modal == behind))
                behind->activateWindow();
        });
    }
    const auto kept = std::find_if(opener.cbegin(), opener.cend(), [](const QPointer<QWidget> &w) { return !w.isNull(); });
    if (kept == opener.cend())
        return;
    QWidget *window = (*kept)->window();
    // What the window will give the focus to once it is active again, if it can still take it.
    const auto usable = [window](QWidget *w) { return w && w->isVisibleTo(window) && w->isEnabled(); };
    if (usable(window->focusWidget()))
        return;
    for (const auto &w : opener) {
        if (!usable(w))
            continue;
        // A part with nothing to focus in it (a list still loading) keeps the focus itself.
        QWidget *target = w->focusPolicy() & Qt::TabFocus ? w.data() : FocusRows::firstTakingFocus(w);
        (target ? target : w.data())->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void ModalDialog::hideEvent(QHideEvent *event)
{
    returnFocus();
    qApp->removeEventFilter(this);
    _refresh->stop();
    _backdrop = QPixmap();
    openDialogs().removeAll(this);
    // A dialog that showed this one behind it shows what is behind now.
    for (const auto &above : openDialogs()) {
        if (above && above->_source == this) {
            above->refreshBackdrop();
            above->update();
        }
    }
    QDialog::hideEvent(event);
}

QWidget *ModalDialog::backdropSource() const
{
    // The latest dialog shown before this one over the same area, else the covered window.
    const auto &list = openDialogs();
    const qsizetype self = list.indexOf(const_cast<ModalDialog *>(this));
    for (qsizetype i = (self < 0 ? list.size() : self) - 1; i >= 0; --i) {
        ModalDialog *below = list.at(i);
        if (below && below != this && below->isVisible() && below->geometry() == geometry())
            return below;
    }
    return _covered;
}

void ModalDialog::refreshBackdrop()
{
    _source = backdropSource();
    const bool wasGrabbing = grabbing;
    grabbing = true;
    if (_source) {
        _backdrop = _source->grab();
    } else if (auto *screen = QGuiApplication::primaryScreen()) {
        const QRect g = geometry();
        const QRect s = screen->geometry();
        _backdrop = screen->grabWindow(0, g.x() - s.x(), g.y() - s.y(), g.width(), g.height());
    }
    grabbing = wasGrabbing;
}

bool ModalDialog::justShown() const
{
    return _shownFor.isValid() && _shownFor.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool ModalDialog::restOfOpeningDoubleClick(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    // The system's events reach the dialog's window first, before any of its widgets has moved
    // the focus or gone down; events sent straight to a widget are taken there.
    const bool ours = (windowHandle() && watched == windowHandle())
                      || (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this);
    if (!ours)
        return false;
    const quint64 at = static_cast<QInputEvent *>(event)->timestamp();
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool withFirstPress =
        at != 0 && _pressBeforeShown && at >= *_pressBeforeShown && at - *_pressBeforeShown < interval;
    if (type == QEvent::MouseButtonRelease) {
        const bool swallow = _swallowingClick || withFirstPress;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            _swallowingClick = false;
        return swallow;
    }
    if (withFirstPress)
        _swallowingClick = true;
    return withFirstPress;
}

bool ModalDialog::enterPressed(QObject *watched, QKeyEvent *event)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this || !isEnter(event))
        return false;
    QAbstractButton *button = nullptr;
    if (commandButton(watched))
        button = static_cast<QAbstractButton *>(watched);
    else if (_enterField && watched == _enterField)
        button = _enterButton;
    if (!button)
        return false;
    if (!justShown() && button->isVisible())
        button->click();
    event->accept();
    return true;
}

void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    // An Enter that no button took (a default button's) presses nothing so soon after the showing.
    if (isEnter(event) && justShown()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (isVisible() && restOfOpeningDoubleClick(watched, event)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isVisible() && enterPressed(watched, static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::Paint) {
        // Something behind the dialog was redrawn: take its picture again, a little later, so
        // that a burst of redraws (typing, a spinner) costs one picture.
        if (!grabbing && _source && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == _source
            && !_refresh->isActive())
            _refresh->start();
        return false;
    }
    if (watched == _covered && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        coverParent();
        if (isVisible() && event->type() == QEvent::Resize)
            _refresh->start();
    }
    return QDialog::eventFilter(watched, event);
}

void ModalDialog::paintEvent(QPaintEvent *)
{
    // The window behind, dimmed.
    QPainter p(this);
    if (_backdrop.isNull())
        p.fillRect(rect(), palette().color(QPalette::Window));
    else
        p.drawPixmap(0, 0, _backdrop);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalDialog::mousePressEvent(QMouseEvent *event)
{
    // A double click whose first click opened this dialog (a save that answered at once) ends
    // on it, most often outside its card: that second click is no tap on the dimmed area, or
    // the user would never see what the first one brought.
    _pressedOutside = !justShown() && !_card->geometry().contains(event->position().toPoint());
    QDialog::mousePressEvent(event);
}

void ModalDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click, after its own press or alone: its first click was no
    // tap outside this dialog (that would have closed it), so it was the click that opened the
    // dialog or one on the card. Never the start of a tap outside.
    _pressedOutside = false;
    event->ignore();
}

void ModalDialog::mouseReleaseEvent(QMouseEvent *event)
{
    const bool outside = !_card->geometry().contains(event->position().toPoint());
    if (_pressedOutside && outside && _dismissable && event->button() == Qt::LeftButton)
        done(Dismissed);
    _pressedOutside = false;
    QDialog::mouseReleaseEvent(event);
}

#include "modal_dialog.moc"
