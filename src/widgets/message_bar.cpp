#include "widgets/message_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_WIN
#include "widgets/announce_win.h"
#endif

namespace {

const QString kName = QStringLiteral("messageBar");

// Keeps the bar at the bottom centre of its window while the window changes size.
class MessageBar : public QLabel
{
    Q_OBJECT
public:
    MessageBar(QWidget *window, const QString &text) : QLabel(text, window)
    {
        instalarAcessibilidade();
        setObjectName(kName);
        setAccessibleName(text);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inverse surface colours, as a message bar is drawn in both themes.
        setStyleSheet(QStringLiteral("QLabel#messageBar { background: #322F35; color: #F5EFF7; border-radius: 6px;"
                                     " padding: 14px 16px; font-size: 14px; }"));
        window->installEventFilter(this);
        place();
        raise();
        // Told at once to whoever listens with a screen reader, without moving the focus: these
        // are failures the user must hear of. Showing it tells a notification's showing, which
        // is spoken on Linux; UI Automation speaks what is raised as a notification of the window.
        QLabel::show();
        QAccessibleEvent alerta(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alerta);
#ifdef Q_OS_WIN
        if (QAccessible::isActive())
            WinAnnounce::announce(reinterpret_cast<void *>(window->winId()), text.toStdWString());
#endif
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        if (watched == parent() && event->type() == QEvent::ChildAdded)
            raise();
        return QLabel::eventFilter(watched, event);
    }

private:
    static void instalarAcessibilidade();
    void place()
    {
        auto *window = parentWidget();
        const int margin = 16;
        const int width = qMin(window->width() - 2 * margin, 640);
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - height - margin, width, height);
    }
};

// The bar as assistive technology sees it: a notification whose name is its text (screen
// readers speak a notification when it shows; an alert's showing goes unheard).
class MessageBarAccessible : public QAccessibleWidget
{
public:
    explicit MessageBarAccessible(QWidget *bar) : QAccessibleWidget(bar, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *messageBarFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MessageBar") && object && object->isWidgetType())
        return new MessageBarAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void MessageBar::instalarAcessibilidade()
{
    static const bool instalada = [] {
        QAccessible::installFactory(&messageBarFactory);
        return true;
    }();
    Q_UNUSED(instalada);
}

void dismiss(QLabel *bar)
{
    bar->setProperty("_gone", true);
    bar->hide();
    bar->deleteLater();
}

} // namespace

void showMessageBar(QWidget *context, const QString &text, int durationMs)
{
    if (!context)
        return;
    QWidget *window = context->window();
    for (auto *old : window->findChildren<QLabel *>(kName, Qt::FindDirectChildrenOnly))
        dismiss(old);
    QPointer<QLabel> bar = new MessageBar(window, text);
    QTimer::singleShot(durationMs, bar, [bar] {
        if (bar)
            dismiss(bar);
    });
}

QString messageBarText(QWidget *context)
{
    if (!context)
        return QString();
    for (auto *bar : context->window()->findChildren<QLabel *>(kName, Qt::FindDirectChildrenOnly))
        if (!bar->property("_gone").toBool())
            return bar->text();
    return QString();
}

#include "message_bar.moc"
