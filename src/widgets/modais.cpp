/*
 * Builds modal prompts (confirmation, error, success, loading, text input, password, reason,
 * picture) on top of ModalDialog. The functions make a dialog, fill its card and attach buttons
 * whose handlers end it through finish(). Those that return a task then suspend in
 * ModalDialog::openAndWait, while the success and loading dialogs are opened without waiting. What
 * the user entered travels in shared state that a button handler fills before it ends the dialog,
 * and the coroutine reads it once the wait is over. A cancelled prompt leaves that state at its
 * initial value.
 */
#include "widgets/modais.h"

#include "services/error_guard.h"
#include "services/file_output.h"
#include "widgets/message_bar.h"
#include "widgets/modal_dialog.h"
#include "widgets/spinner.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace {

// Result codes handed to finish(). The prompts below don't read them back: their answer comes from
// a callback or from the shared result.
constexpr int kConfirmar = 1;
constexpr int kCancelar = 2;

// Plain text keeps a message holding something like "<b>" from being rendered as markup. The
// minimum width stops the word-wrapped label from collapsing into a narrow column.
QLabel *messageLabel(ModalDialog *dialog, const QString &message)
{
    auto *label = new QLabel(message, dialog->card());
    label->setObjectName(QStringLiteral("modalMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(272);
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    dialog->contentLayout()->addWidget(label);
    return label;
}

// The focused border is one pixel thicker and the padding one pixel smaller, so the text doesn't
// move when focus arrives: 1 + 8 = 2 + 7 vertically and 1 + 10 = 2 + 9 horizontally. Change both
// rules together.
QString fieldStyle()
{
    const auto c = ModalDialog::coresCampos();
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 8px 10px; font-size: 15px; }"
                          " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 7px 9px; }")
        .arg(c.campo, c.texto, c.borda, c.foco);
}

// The picture clipped to rounded corners, scaled down to fit the screen when it is larger.
QPixmap roundedPicture(const QPixmap &source, QSize room, int radius)
{
    // Scaling comes before clipping, so the radius is measured in final pixels. A 1504x440 picture
    // in a 752x440 room becomes 752x220; one that already fits keeps its size.
    QPixmap picture = source;
    if (picture.width() > room.width() || picture.height() > room.height())
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap out(picture.size());
    // A new pixmap has undefined contents, and the clip leaves the corners unpainted, so they must
    // be made transparent first.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(out.rect()), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(0, 0, picture);
    return out;
}

} // namespace

// The strings and callbacks are taken by value because the coroutine outlives the call: a
// reference to a caller's temporary would dangle after the first suspension.
QCoro::Task<> showConfirmModal(QWidget *context, QString message, Callback onConfirm, bool simOuNao, Callback onDimiss)
{
    auto *dialog = new ModalDialog(context, false, message);
    dialog->setObjectName(QStringLiteral("confirmModal"));
    dialog->addAction(simOuNao ? QStringLiteral("Não") : QStringLiteral("Cancelar"),
                      [dialog, onDimiss] { dialog->finish(kCancelar, onDimiss); });
    dialog->addAction(simOuNao ? QStringLiteral("Sim") : QStringLiteral("Confirmar"),
                      [dialog, onConfirm] { dialog->finish(kConfirmar, onConfirm); });
    co_await ModalDialog::openAndWait(dialog);
}

QCoro::Task<bool> askConfirm(QWidget *context, QString message, bool simOuNao)
{
    // Starts as false, so anything but the confirm button counts as a no. The flag is shared
    // because the callback is copied into the button's handler. It is read after the wait, which
    // relies on finish() having run the callback by then.
    auto confirmado = std::make_shared<bool>(false);
    Callback confirmar = [confirmado] { *confirmado = true; };
    co_await showConfirmModal(context, std::move(message), std::move(confirmar), simOuNao);
    co_return *confirmado;
}

namespace {

// Builds the one-button dialog without opening it, so that the caller chooses between waiting for
// it and just showing it.
ModalDialog *messageModal(QWidget *context, const QString &name, const QString &title, const QString &message,
                          const QString &button, Callback onClose)
{
    auto *dialog = new ModalDialog(context, true, title);
    dialog->setObjectName(name);
    messageLabel(dialog, message);
    auto *ok = dialog->addAction(button, [dialog, onClose] { dialog->finish(kConfirmar, onClose); });
    ok->setDefault(true);
    ok->setFocus();
    return dialog;
}

} // namespace

QCoro::Task<> showErrorModal(QWidget *context, QString message, Callback onClose)
{
    auto *dialog = messageModal(context, QStringLiteral("errorModal"), QStringLiteral("Erro"), message, QStringLiteral("OK"),
                                std::move(onClose));
    co_await ModalDialog::openAndWait(dialog);
}

// Returns while the dialog is still on screen. Nobody waits for it here, so its finished signal is
// what schedules its deletion.
void showSuccessModal(QWidget *context, QString message, Callback onClose)
{
    auto *dialog = messageModal(context, QStringLiteral("successModal"), QStringLiteral("Sucesso"), message,
                                QStringLiteral("Fechar"), std::move(onClose));
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

LoadingModal::LoadingModal(QDialog *dialog) : _dialog(dialog) {}
// The source must let go of the dialog, or its destructor would close the one that has just been
// handed over.
LoadingModal::LoadingModal(LoadingModal &&other) noexcept : _dialog(other._dialog) { other._dialog = nullptr; }
LoadingModal &LoadingModal::operator=(LoadingModal &&other) noexcept
{
    // The dialog held so far is closed before the new one is taken. Without the self check,
    // assigning an object to itself would close its own dialog.
    if (this != &other) {
        close();
        _dialog = other._dialog;
        other._dialog = nullptr;
    }
    return *this;
}
LoadingModal::~LoadingModal() { close(); }

void LoadingModal::close()
{
    // This very dialog, whatever else may have been opened over it meanwhile.
    if (QPointer<QDialog> dialog = _dialog) {
        // Cleared before done(), whose signals can run other code: a nested close() then finds
        // nothing to do. The local QPointer turns null if that code deletes the dialog, hence the
        // second test before deleteLater().
        _dialog = nullptr;
        dialog->done(QDialog::Accepted);
        if (dialog)
            dialog->deleteLater();
    }
    _dialog = nullptr;
}

bool LoadingModal::isOpen() const { return _dialog && _dialog->isVisible(); }

QDialog *LoadingModal::dialog() const { return _dialog; }

// The caller has to keep the returned object for as long as the work lasts, since its destructor
// closes the dialog; a discarded result closes it at once. There is no button for the user.
LoadingModal showLoadingModal(QWidget *context)
{
    auto *dialog = new ModalDialog(context, false, QString(), ModalDialog::Look::transparent);
    dialog->setObjectName(QStringLiteral("loadingModal"));
    dialog->setAccessibleName(QStringLiteral("Carregando..."));
    auto *spinner = new Spinner(dialog->card(), 40, Qt::white);
    dialog->contentLayout()->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *label = new QLabel(QStringLiteral("Carregando..."), dialog->card());
    label->setObjectName(QStringLiteral("loadingText"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    dialog->contentLayout()->addWidget(label);
    dialog->open();
    return LoadingModal(dialog);
}

QCoro::Task<std::optional<QString>> showInputModal(QWidget *context, QString title, int minLength)
{
    auto *dialog = new ModalDialog(context, false, title);
    dialog->setObjectName(QStringLiteral("inputModal"));
    auto *field = new QLineEdit(dialog->card());
    field->setObjectName(QStringLiteral("inputField"));
    field->setPlaceholderText(QStringLiteral("Digite algo..."));
    field->setAccessibleName(title);
    field->setStyleSheet(fieldStyle());
    dialog->contentLayout()->addWidget(field);
    field->setFocus();

    // Empty means the prompt was left without OK, which differs from a set but empty text. It is
    // shared with the handler so that the answer doesn't depend on the dialog or its field still
    // existing after the wait.
    auto result = std::make_shared<std::optional<QString>>();
    dialog->addAction(QStringLiteral("Fechar"), [dialog] { dialog->finish(kCancelar); });
    // The length is checked after trimming: with a minimum of 3, "  ab " counts as 2 and is
    // refused. With a minimum of 0, an empty text is accepted.
    auto *ok = dialog->addAction(QStringLiteral("OK"), [dialog, field, result, minLength] {
        const QString text = field->text().trimmed();
        if (text.size() < minLength) {
            // The prompt stays open under the error, with what was typed.
            launch(showErrorModal(dialog, QStringLiteral("Digite ao menos %1 caracteres").arg(minLength)));
            return;
        }
        *result = text;
        dialog->finish(kConfirmar);
    });
    dialog->confirmOnEnter(field, ok);
    co_await ModalDialog::openAndWait(dialog);
    co_return *result;
}

QCoro::Task<std::optional<QString>> showSenhaModal(QWidget *context, QString title)
{
    auto *dialog = new ModalDialog(context, false, title);
    dialog->setObjectName(QStringLiteral("senhaModal"));
    auto *field = new QLineEdit(dialog->card());
    field->setObjectName(QStringLiteral("senhaField"));
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(title);
    field->setStyleSheet(fieldStyle());
    dialog->contentLayout()->addWidget(field);
    field->setFocus();

    auto result = std::make_shared<std::optional<QString>>();
    dialog->addAction(QStringLiteral("Fechar"), [dialog] { dialog->finish(kCancelar); });
    // The password is returned exactly as typed, without trimming or a length check, because
    // spaces can be part of it.
    auto *ok = dialog->addAction(QStringLiteral("OK"), [dialog, field, result] {
        *result = field->text();
        dialog->finish(kConfirmar);
    });
    dialog->confirmOnEnter(field, ok);
    co_await ModalDialog::openAndWait(dialog);
    co_return *result;
}

QCoro::Task<std::optional<QString>> showCancelarNFCeMotivo(QWidget *context, QString title)
{
    auto *dialog = new ModalDialog(context, true, title);
    dialog->setObjectName(QStringLiteral("motivoModal"));
    auto *field = new QPlainTextEdit(dialog->card());
    field->setObjectName(QStringLiteral("motivoField"));
    field->setAccessibleName(title);
    // Tab would otherwise insert a tab character and hold keyboard users in the field. Enter still
    // makes a new line here, so it isn't tied to the confirm button as in the single-line prompts.
    field->setTabChangesFocus(true);
    field->setStyleSheet(fieldStyle());
    const int lineHeight = QFontMetrics(field->font()).lineSpacing();
    // Room for about four lines plus 24 pixels, counting at least 18 per line: a spacing of 17
    // gives 96 pixels, one of 20 gives 104.
    field->setFixedHeight(4 * qMax(lineHeight, 18) + 24);
    dialog->contentLayout()->addWidget(field);
    field->setFocus();

    auto result = std::make_shared<std::optional<QString>>();
    dialog->addAction(QStringLiteral("Cancelar"), [dialog] { dialog->finish(kCancelar); });
    dialog->addAction(QStringLiteral("Confirmar"), [dialog, field, result] {
        *result = field->toPlainText();
        dialog->finish(kConfirmar);
    });
    co_await ModalDialog::openAndWait(dialog);
    co_return *result;
}

QCoro::Task<> showImageModalBase64(QWidget *context, QString base64Image)
{
    const auto decoded = FileOutput::fromBase64(base64Image);
    // Text that can't be decoded opens no dialog, only a message bar, and that one shows nothing
    // when the context is null.
    if (!decoded) {
        showMessageBar(context, QStringLiteral("Erro ao carregar a imagem"), 4000);
        co_return;
    }

    auto *dialog = new ModalDialog(context, false, QString(), ModalDialog::Look::card, 16);
    dialog->setObjectName(QStringLiteral("imageModal"));
    auto *picture = new QLabel(dialog->card());
    picture->setObjectName(QStringLiteral("modalImage"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(QStringLiteral("Imagem"));
    QPixmap pixmap;
    if (pixmap.loadFromData(*decoded)) {
        QSize room(800, 600);
        if (context)
            room = context->window()->size() * 0.8;
        else if (auto *screen = QGuiApplication::primaryScreen())
            room = screen->availableSize() * 0.8;
        // Leaves space around the picture inside the dialog. A 1000x700 window gives 800x560, then
        // 752x440. In a tiny window the subtraction can reach zero or less, so the room is raised
        // to at least 64x64 below.
        room -= QSize(48, 120);
        picture->setPixmap(roundedPicture(pixmap, room.expandedTo(QSize(64, 64)), 12));
    }
    dialog->contentLayout()->addWidget(picture, 0, Qt::AlignHCenter);
    dialog->addAction(QStringLiteral("OK"), [dialog] { dialog->finish(kConfirmar); });
    co_await ModalDialog::openAndWait(dialog);
}
