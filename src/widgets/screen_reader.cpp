#include "widgets/screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

#ifdef Q_OS_WIN
#include "widgets/announce_win.h"
#endif

namespace {

// The window's carrier of announcements.
class Carrier : public ScreenReader::Notice
{
    Q_OBJECT
public:
    explicit Carrier(QWidget *window) : ScreenReader::Notice(window)
    {
        setObjectName(QLatin1String(ScreenReader::kCarrierName));
        window->installEventFilter(this);
        for (QTimer *t : {&_esperaGuardado, &_juntar, &_esperaJanela})
            t->setSingleShot(true);
        connect(&_esperaGuardado, &QTimer::timeout, this, [this] { pedir(QString()); });
        connect(&_juntar, &QTimer::timeout, this, [this] { tentar(); });
        connect(&_esperaJanela, &QTimer::timeout, this, [this] { dizerPendente(); });
    }

    // What was kept goes first. The texts asked for within a short while are told together,
    // once the burst of changes that brought them has reached the reader: a reader flooded
    // with events drops the showing of a notification among them (Orca does), and the newest
    // text would cut off the one before. A window that is not active (a dialog over it just
    // closed) is waited for: activating it gives the focus back, which a reader speaks over
    // whatever it was told before; one that stays inactive is told a second later all the same.
    // What a dialog opening over the window finds untold is dropped.
    void pedir(const QString &text)
    {
        const QString dito = juntar(std::exchange(_guardado, QString()), text);
        _esperaGuardado.stop();
        if (dito.isEmpty())
            return;
        _pendente = juntar(_pendente, dito);
        if (!_juntar.isActive() && !_esperaJanela.isActive())
            _juntar.start(kJuntarMs);
    }

    void guardar(const QString &text, int waitMs)
    {
        _guardado = juntar(_guardado, text);
        _esperaGuardado.start(waitMs);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The focus comes back after the activation: told once that has gone through.
        if (watched == window() && event->type() == QEvent::WindowActivate && _esperaJanela.isActive())
            QTimer::singleShot(0, this, [this] { dizerPendente(); });
        // A dialog opened over the window before the text was told: the dialog is what the
        // user hears now, and the text would come stale after it.
        if (watched == window() && event->type() == QEvent::WindowDeactivate && _juntar.isActive()) {
            _juntar.stop();
            _pendente.clear();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    static constexpr int kJuntarMs = 400;
    static QString juntar(const QString &a, const QString &b) { return a.isEmpty() ? b : b.isEmpty() ? a : a + QLatin1Char(' ') + b; }

    void tentar()
    {
        if (window()->isVisible() && !window()->isActiveWindow())
            _esperaJanela.start(1000);
        else
            dizerPendente();
    }

    void dizerPendente()
    {
        _juntar.stop();
        _esperaJanela.stop();
        if (!_pendente.isEmpty())
            say(std::exchange(_pendente, QString()));
    }

    QString _guardado;
    QString _pendente;
    QTimer _esperaGuardado;
    QTimer _juntar;
    QTimer _esperaJanela;
};

class NoticeAccessible : public QAccessibleWidget
{
public:
    explicit NoticeAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Notification) {}

#ifndef Q_OS_WIN
    // To a reader on the accessibility bus a notice stands on its own, under the application:
    // one in a dialog was spoken after the dialog's name and every text of the dialog (Orca
    // presents a notification in a dialog with the dialog around it), so each item added in a
    // dialog was heard as the dialog once more. It is no child of anything a reader walks, and
    // there it has no place anyway (no size, nothing drawn). On Windows the notification is
    // raised for its window (see say) and the tree is left as it is.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
#endif
};

QAccessibleInterface *noticeFactory(const QString &, QObject *object)
{
    if (auto *notice = qobject_cast<ScreenReader::Notice *>(object))
        return new NoticeAccessible(notice);
    return nullptr;
}

Carrier *carrierOf(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    if (auto *c = window->findChild<Carrier *>(QLatin1String(ScreenReader::kCarrierName), Qt::FindDirectChildrenOnly))
        return c;
    return new Carrier(window);
}

// Drops the interfaces of the widget and of what shows with it as it shows, so that the next
// question a reader asks about them meets new ones with the states they have now. The widget
// with the focus keeps its own: the reader follows it.
class Renovador : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && QAccessible::isActive() && watched->isWidgetType()) {
            auto *raiz = static_cast<QWidget *>(watched);
            QList<QWidget *> mostrados{raiz};
            mostrados += raiz->findChildren<QWidget *>();
            for (QWidget *w : std::as_const(mostrados)) {
                if (w->isWindow() || !w->isVisible() || w->hasFocus())
                    continue;
                if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w))
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ScreenReader {

Notice::Notice(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&noticeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Notice::say(const QString &text)
{
    hide();
    setAccessibleName(text);
    show();
#ifdef Q_OS_WIN
    if (QAccessible::isActive())
        WinAnnounce::announce(reinterpret_cast<void *>(window()->winId()), text.toStdWString());
#endif
}

void announce(QWidget *context, const QString &text)
{
    if (auto *c = carrierOf(context))
        c->pedir(text);
}

void announceWithNext(QWidget *context, const QString &text, int waitMs)
{
    if (text.isEmpty())
        return;
    if (auto *c = carrierOf(context))
        c->guardar(text, waitMs);
}

void renewWhenShown(QWidget *widget)
{
    if (!widget)
        return;
    static auto *renovador = new Renovador();
    widget->installEventFilter(renovador);
}

namespace Venda {

QString itemAdicionado(const QString &nome, const QString &quantidade, const QString &valor, const QString &total)
{
    return QStringLiteral("Item adicionado: ") + nome + QStringLiteral(", quantidade ") + quantidade + QStringLiteral(", ")
           + valor + QStringLiteral(". Total ") + total;
}

QString itemRemovido(const QString &nome, const QString &total)
{
    return QStringLiteral("Item removido: ") + nome + QStringLiteral(". Total ") + total;
}

QString quantidadeAlterada(const QString &nome, const QString &quantidade, const QString &total)
{
    return QStringLiteral("Quantidade alterada: ") + nome + QStringLiteral(", quantidade ") + quantidade
           + QStringLiteral(". Total ") + total;
}

QString pagamentoAdicionado(const QString &forma, const QString &valor)
{
    return QStringLiteral("Pagamento adicionado: ") + forma + QStringLiteral(", ") + valor;
}

QString pagamentoRemovido(const QString &forma) { return QStringLiteral("Pagamento removido: ") + forma; }

QString comSaldo(const QString &mudanca, const std::optional<QString> &troco, const QString &restante)
{
    return mudanca + QStringLiteral(". ")
           + (troco ? QStringLiteral("Troco ") + *troco : QStringLiteral("Restante a pagar ") + restante);
}

QString daLinha(const QString &controle, int posicao, const QString &nome)
{
    const QString linha = controle + QLatin1Char(' ') + QString::number(posicao);
    return nome.isEmpty() ? linha : linha + QStringLiteral(", ") + nome;
}

} // namespace Venda

} // namespace ScreenReader

#include "screen_reader.moc"
