#include "widgets/message_bar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

const QString kName = QStringLiteral("messageBar");

// Keeps the bar at the bottom centre of its window while the window changes size.
class MessageBar : public QLabel
{
public:
    MessageBar(QWidget *window, const QString &text) : QLabel(text, window)
    {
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
        QLabel::show();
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
    void place()
    {
        auto *window = parentWidget();
        const int margin = 16;
        const int width = qMin(window->width() - 2 * margin, 640);
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - height - margin, width, height);
    }
};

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
