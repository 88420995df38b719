/*
 * Draws the login card and the password recovery dialog, and runs their requests as coroutines.
 * login() takes the typed fields, awaits the controller behind a loading modal and reports only a
 * failure. Colours flow from colors() through the style builders into applyStyle(), which runs on
 * each theme or state change and skips a sheet already applied. The recovery dialog draws one code
 * when built; _enviarCodEmail() mails it and records the address, and _verificarCodigo() needs
 * both before it requests the password e-mail. The coroutines hold QPointers, since a widget may
 * be destroyed while they wait.
 */
#include "screens/login_screen.h"

#include "screens/theme.h"
#include "core/app_error.h"
#include "services/api_query.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/message_bar.h"
#include "widgets/modais.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace {

// colors() fills this by position: a field added or moved here must be added or moved in both of
// its lists.
struct Colors
{
    QString window, surface, outline, text, muted, primary, onPrimary, primaryHover, error, border;
};

// Picks the palette by the theme in force at the moment of the call, so a caller has to ask again
// after the theme changes.
Colors colors()
{
    if (ModalDialog::darkTheme())
        return {QStringLiteral("#141218"), QStringLiteral("#1D1B20"), QStringLiteral("#938F99"), QStringLiteral("#E6E0E9"),
                QStringLiteral("#9E99A4"), QStringLiteral("#D0BCFF"), QStringLiteral("#381E72"), QStringLiteral("#DCCBFF"),
                QStringLiteral("#F2B8B5"), QStringLiteral("#2B2930")};
    return {QStringLiteral("#F4F1F8"), QStringLiteral("#FFFFFF"), QStringLiteral("#79747E"), QStringLiteral("#1D1B20"),
            QStringLiteral("#7A7581"), QStringLiteral("#6750A4"), QStringLiteral("#FFFFFF"), QStringLiteral("#7965AF"),
            QStringLiteral("#B3261E"), QStringLiteral("#E7E0EC")};
}

// The outlined text fields of the login screen and of the recovery dialog.
QString fieldStyle(const Colors &c)
{
    // With focus the border grows from 1 to 2 px and the side padding shrinks from 12 to 11 px, so
    // the text does not shift sideways: 1 + 12 = 2 + 11.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 0 12px; min-height: 44px; font-size: 15px; selection-background-color: %4; }"
                          " QLineEdit:focus { border: 2px solid %4; padding: 0 11px; }"
                          " QLineEdit:read-only { color: %5; }")
        .arg(c.surface, c.text, c.outline, c.primary, c.muted);
}

QString filledButtonStyle(const Colors &c)
{
    // The radius is half of the 44 px height, which gives fully rounded ends. The selector names
    // every QPushButton; callers narrow it to one button by replacing that word.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 22px; min-height: 44px;"
                          " padding: 0 20px; font-size: 15px; font-weight: 600; }"
                          " QPushButton:hover, QPushButton:focus { background: %3; }")
        .arg(c.primary, c.onPrimary, c.primaryHover);
}

QString textButtonStyle(const Colors &c)
{
    // The hover tint is the primary colour made translucent: #D0BCFF is 208,188,255 and #6750A4 is
    // 103,80,164. A new primary in colors() needs a new tint here.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 6px 10px;"
                          " font-size: 14px; font-weight: 600; border-radius: 16px; }"
                          " QPushButton:hover, QPushButton:focus { background: %2; }")
        .arg(c.primary, ModalDialog::darkTheme() ? QStringLiteral("rgba(208,188,255,0.12)") : QStringLiteral("rgba(103,80,164,0.10)"));
}

// The captions share one object name, so a single QLabel#caption rule styles them all.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("caption"));
    return label;
}

// The theme icons: a crescent moon for the dark mode, a sun for the light mode.
QIcon themeIcon(bool dark, const QColor &color)
{
    // Drawn at the display's pixel density: a ratio of 2 gives a pixmap of 48 by 48 pixels, while
    // the coordinates below stay within 24 by 24.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(24, 24) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (dark) {
        QPainterPath moon;
        // The crescent is a disc of radius 9 around (12, 12) less a disc of radius 8 around (17,
        // 7), which cuts away its upper right.
        moon.addEllipse(QRectF(3, 3, 18, 18));
        QPainterPath bite;
        bite.addEllipse(QRectF(9, -1, 16, 16));
        p.drawPath(moon.subtracted(bite));
    } else {
        p.drawEllipse(QRectF(7, 7, 10, 10));
        QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Eight rays, 45 degrees apart, run from radius 7.5 to radius 10 around (12, 12); the
        // first goes from (19.5, 12) to (22, 12). The disc ends at radius 5, so a gap remains
        // between it and the rays.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)), QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a)));
        }
    }
    return QIcon(pixmap);
}

} // namespace

// Equal stretches above, below and on both sides keep the fixed-width card centred. The style is
// applied at the end, because it also draws the icon of the theme button created on the way.
LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent), _themeMode(AppController::instance().themeMode)
{
    setObjectName(QStringLiteral("loginScreen"));
    // A QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setFixedWidth(400);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(36, 36, 36, 28);
    column->setSpacing(0);

    auto *logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(QStringLiteral("TARVICO"));
    logo->setPixmap(Theme::cardLogo());
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    auto *nome = new QLabel(QStringLiteral("TARVICO"), card);
    nome->setObjectName(QStringLiteral("appName"));
    nome->setAlignment(Qt::AlignCenter);
    column->addWidget(nome);
    column->addSpacing(28);

    column->addWidget(caption(QStringLiteral("Email"), card));
    column->addSpacing(6);
    _email = new QLineEdit(card);
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setAccessibleName(QStringLiteral("Email"));
    // The login held by the controller is offered again; without one the field starts empty.
    _email->setText(AppController::instance().login.value_or(QString()));
    column->addWidget(_email);
    column->addSpacing(16);

    column->addWidget(caption(QStringLiteral("Senha"), card));
    column->addSpacing(6);
    _senha = new QLineEdit(card);
    _senha->setObjectName(QStringLiteral("senhaField"));
    _senha->setAccessibleName(QStringLiteral("Senha"));
    _senha->setEchoMode(QLineEdit::Password);
    column->addWidget(_senha);
    column->addSpacing(24);

    _entrar = new QPushButton(QStringLiteral("Entrar"), card);
    _entrar->setObjectName(QStringLiteral("entrarButton"));
    _entrar->setCursor(Qt::PointingHandCursor);
    column->addWidget(_entrar);
    column->addSpacing(10);

    auto *esqueceu = new QPushButton(QStringLiteral("Esqueceu a senha?"), card);
    esqueceu->setObjectName(QStringLiteral("esqueceuSenhaButton"));
    esqueceu->setProperty("textButton", true);
    esqueceu->setCursor(Qt::PointingHandCursor);
    column->addWidget(esqueceu, 0, Qt::AlignHCenter);
    column->addSpacing(18);

    auto *rodape = new QHBoxLayout();
    _versao = new QLabel(card);
    _versao->setObjectName(QStringLiteral("versionLabel"));
    rodape->addWidget(_versao, 0, Qt::AlignVCenter);
    rodape->addStretch();
    _tema = new QToolButton(card);
    _tema->setObjectName(QStringLiteral("themeToggle"));
    _tema->setAccessibleName(QStringLiteral("Alternar tema claro ou escuro"));
    _tema->setToolTip(QStringLiteral("Alternar tema"));
    _tema->setIconSize(QSize(22, 22));
    _tema->setCursor(Qt::PointingHandCursor);
    _tema->setAutoRaise(true);
    rodape->addWidget(_tema, 0, Qt::AlignVCenter);
    column->addLayout(rodape);

    auto *row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch(1);

    // Only "Entrar" logs in; Enter in the fields does not.
    connect(_entrar, &QPushButton::clicked, this, [this] { launch(login()); });
    connect(esqueceu, &QPushButton::clicked, this, [this] { launch(EsqueceuSenhaDialog::show(this)); });
    connect(_tema, &QToolButton::clicked, this, &LoginScreen::toggleTheme);
    // The root applies the theme when the state changes; follow it.
    connect(&AppController::instance(), &AppController::changed, this, &LoginScreen::applyStyle);

    applyStyle(); // draws the theme icon too
    loadAppVersion();
}

// The version must have been set on the application before this screen is built, as
// Application::setNames() does. An empty one leaves the label blank.
void LoginScreen::loadAppVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        _versao->setText(QStringLiteral("Versão ") + version);
}

// Any mode other than dark turns dark. The theme is applied before the style because applyStyle()
// takes its colours from the theme in force. The icon is renewed separately, as applyStyle() skips
// it when the sheet has not changed. The controller is told last; if its signal comes back to
// applyStyle(), the sheet is already the current one.
void LoginScreen::toggleTheme()
{
    _themeMode = _themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    updateThemeIcon();
    Theme::apply(_themeMode);
    applyStyle();
    AppController::instance().setThemeMode(_themeMode);
}

// The shape follows the mode chosen here, while the colour is the text colour of the theme in
// force.
void LoginScreen::updateThemeIcon()
{
    const bool dark = _themeMode == ThemeMode::dark;
    _tema->setProperty("iconName", dark ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"));
    _tema->setIcon(themeIcon(dark, QColor(colors().text)));
}

bool LoginScreen::event(QEvent *event)
{
    // A change of theme repaints the screen at once, keeping what was typed.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyStyle();
    return QWidget::event(event);
}

void LoginScreen::applyStyle()
{
    const Colors c = colors();
    // Adding the object name to the shared button styles keeps the two buttons apart, and the
    // replacement reaches the state rules too: "QPushButton:hover" becomes
    // "QPushButton#entrarButton:hover".
    const QString style =
        QStringLiteral("QWidget#loginScreen { background: %1; }"
                       " QFrame#loginCard { background: %2; border: 1px solid %3; border-radius: 20px; }"
                       " QLabel { color: %4; background: transparent; }"
                       " QLabel#appName { font-size: 26px; font-weight: 700; letter-spacing: 1px; }"
                       " QLabel#caption { font-size: 13px; font-weight: 600; }"
                       " QLabel#versionLabel { color: %5; font-size: 12px; }"
                       " QToolButton#themeToggle { border: none; border-radius: 18px; padding: 6px; background: transparent; }"
                       " QToolButton#themeToggle:hover, QToolButton#themeToggle:focus { background: %3; }")
            .arg(c.window, c.surface, c.border, c.text, c.muted)
        + fieldStyle(c) + filledButtonStyle(c).replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#entrarButton"))
        + textButtonStyle(c).replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#esqueceuSenhaButton"));
    if (style == _styleApplied)
        return;
    // Recorded before the sheet is set: setting it can raise palette events, which lead through
    // event() back here, and the nested call must find the same text and return.
    _styleApplied = style;
    setStyleSheet(style);
    // The icon is painted in the text colour, so a new sheet calls for a new icon.
    if (_tema)
        updateThemeIcon();
}

QCoro::Task<> LoginScreen::login()
{
    // Both texts are copied before the first wait, so the request carries what stood in the fields
    // at the click.
    const QString email = _email->text();
    const QString senha = _senha->text();
    // No trimming: a field holding only blanks counts as filled and is sent as typed.
    if (email.isEmpty() || senha.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("Preencha todos os campos"));
        co_return;
    }

    QPointer<LoginScreen> self(this);
    auto espera = showLoadingModal(this);
    // A co_await is not allowed inside a catch block: the failure is noted here and its message
    // shown after the handler.
    bool falhou = false;
    try {
        co_await AppController::instance().logar(email, senha);
    } catch (const std::exception &e) {
        falhou = true;
        // The failure's own text is not shown; it never holds the password.
        qDebug().noquote() << QStringLiteral("Falha no login: ") + errorText(e);
    }
    // Closed after success and failure alike, and before the error message, so that the two modals
    // do not overlap.
    espera.close();
    if (!falhou || !self)
        co_return; // the root shows the home screen by itself
    // A named callback: g++ 12 destroys a lambda temporary in a co_await expression twice.
    Callback limparCampos = [self] {
        // Tested again because this runs later than the check above, when the screen may have
        // gone.
        if (self) {
            self->_email->clear();
            self->_senha->clear();
        }
    };
    co_await showErrorModal(this, QStringLiteral("Erro ao efetuar login"), std::move(limparCampos));
}

// ---------------------------------------------------------------------------------------

EsqueceuSenhaDialog::EsqueceuSenhaDialog(QWidget *context)
    : ModalDialog(context, true, QStringLiteral("Recuperar Senha")), _context(context),
      _codigo(10000 + int(QRandomGenerator::system()->bounded(90000)))
{
    setObjectName(QStringLiteral("esqueceuSenhaDialog"));
    const Colors c = colors();
    card()->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }"
                                         " QLabel#caption { font-size: 13px; font-weight: 600; }"
                                         " QLabel#codigoErro { color: %2; font-size: 13px; }")
                              .arg(c.text, c.error)
                          + fieldStyle(c)
                          + filledButtonStyle(c).replace(QStringLiteral("QPushButton"), QStringLiteral("QPushButton#enviarButton")));

    auto *texto = new QLabel(QStringLiteral("Digite o código enviado para seu e-mail."), card());
    texto->setWordWrap(true);
    contentLayout()->addWidget(texto);

    auto *emailBox = new QVBoxLayout();
    emailBox->setSpacing(6);
    emailBox->addWidget(caption(QStringLiteral("Email"), card()));
    auto *linha = new QHBoxLayout();
    linha->setSpacing(10);
    _email = new QLineEdit(card());
    _email->setObjectName(QStringLiteral("recuperarEmailField"));
    _email->setAccessibleName(QStringLiteral("Email"));
    _email->setMinimumWidth(260);
    linha->addWidget(_email, 1);
    auto *enviar = new QPushButton(QStringLiteral("Enviar"), card());
    enviar->setObjectName(QStringLiteral("enviarButton"));
    // Keeps Enter in a field from pressing this button as the dialog's default.
    enviar->setAutoDefault(false);
    enviar->setCursor(Qt::PointingHandCursor);
    linha->addWidget(enviar);
    emailBox->addLayout(linha);
    contentLayout()->addLayout(emailBox);

    auto *codigoBox = new QVBoxLayout();
    codigoBox->setSpacing(6);
    codigoBox->addWidget(caption(QStringLiteral("Código de verificação"), card()));
    _codigoField = new QLineEdit(card());
    _codigoField->setObjectName(QStringLiteral("codigoField"));
    _codigoField->setAccessibleName(QStringLiteral("Código de verificação"));
    codigoBox->addWidget(_codigoField);
    _codigoErro = new QLabel(card());
    _codigoErro->setObjectName(QStringLiteral("codigoErro"));
    // Takes no room until _verificarCodigo() refuses a code.
    _codigoErro->hide();
    codigoBox->addWidget(_codigoErro);
    contentLayout()->addLayout(codigoBox);

    // Cancelling ends with the same result as a finished recovery: the caller learns only that the
    // dialog is over.
    addAction(QStringLiteral("Cancelar"), [this] { finish(Dismissed); });
    addAction(QStringLiteral("Verificar código"), [this] { launch(_verificarCodigo()); });
    connect(enviar, &QPushButton::clicked, this, [this] { launch(_enviarCodEmail()); });
    _email->setFocus();
}

// Completes when the dialog has closed, so the launched coroutine lasts as long as the dialog is
// open.
QCoro::Task<> EsqueceuSenhaDialog::show(QWidget *context)
{
    co_await openAndWait(new EsqueceuSenhaDialog(context));
}

QCoro::Task<> EsqueceuSenhaDialog::_enviarCodEmail()
{
    // Taken once: the address mailed to and the one recorded afterwards are the same text, even if
    // the field changes during the sending.
    const QString email = _email->text();
    if (email.isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("O email deve ser preenchido!"));
        co_return;
    }

    QPointer<EsqueceuSenhaDialog> self(this);
    auto espera = showLoadingModal(this);
    bool enviado = false;
    try {
        // Built inside the try, so that a failure to make the message is reported like a failure
        // to send it.
        auto corpo = EmailWpp::corpoCodigoValidacao(email, _codigo);
        co_await EmailWpp::enviarEmail(std::move(corpo));
        enviado = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Falha ao enviar o código de validação: ") + errorText(e);
    }
    espera.close();
    // The dialog may have been closed during the sending; everything below uses its members.
    if (!self)
        co_return;
    // A failed sending leaves _emailEnviado as it was, so a first failure still lets no code pass.
    if (!enviado) {
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar enviar o email"));
        co_return;
    }
    // The code now belongs to this address: it can no longer be changed.
    _emailEnviado = email;
    // The send button stays active: pressing it again mails the same code to the same address.
    _email->setReadOnly(true);
    showSuccessModal(this, QStringLiteral("Codigo enviado com sucesso!"));
}

// The code is compared as text once the blanks around it are removed: for 12345, " 12345 " matches
// and "012345" does not.
QCoro::Task<> EsqueceuSenhaDialog::_verificarCodigo()
{
    // A code is only good once it was e-mailed, and only for the address it went to.
    if (!_emailEnviado || _codigoField->text().trimmed() != QString::number(_codigo)) {
        // One message covers both cases, a wrong code and a code not yet mailed.
        _codigoErro->setText(QStringLiteral("Código incorreto. Tente novamente."));
        _codigoErro->show();
        co_return;
    }

    QPointer<EsqueceuSenhaDialog> self(this);
    // Watched apart from the dialog: the outcome is shown on the screen underneath, even when the
    // dialog was closed during the request.
    QPointer<QWidget> tela(_context);
    const QString path = ApiQuery(QStringLiteral("AuthApi/EsqueceuSenha/EsqueceuSenha")).add("email", *_emailEnviado);
    auto espera = showLoadingModal(this);
    bool enviada = false;
    try {
        // Completing without an exception is what counts as sent; the reply itself is not read.
        co_await HttpService().get(path);
        enviada = true;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Falha ao pedir o envio da senha: ") + errorText(e);
    }
    espera.close();
    if (tela)
        showMessageBar(tela, enviada ? QStringLiteral("Código correto. A sua senha foi enviada para o seu e-mail.")
                                     : QStringLiteral("Ocorreu um erro ao tentar enviar o email"),
                       4000);
    // Closes after a failed request too. Trying again means opening a new dialog, which draws a
    // new code.
    if (self)
        self->finish(Dismissed);
}
