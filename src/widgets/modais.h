#pragma once

// The shared dialogs through which every screen reports errors, successes, questions and
// waiting. Each opens a modal dialog over the calling screen with open() (never exec());
// a button that has a callback first closes its own dialog, then runs the callback.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// From a coroutine, pass a callback as a named local (`Callback c = [..]{..}; co_await
// showErrorModal(this, msg, std::move(c));`): g++ 12 destroys a lambda temporary written
// inside a coroutine's call expression twice, which corrupts whatever it captured. Likewise
// take an awaited result into a named local before testing it: `if (!co_await x())` has
// crashed on resumption with g++ 12.
using Callback = std::function<void()>;

// "Cancelar"/"Confirmar" (or "Não"/"Sim" with simOuNao). Finishes when the dialog has closed.
QCoro::Task<> showConfirmModal(QWidget *context, QString message, Callback onConfirm, bool simOuNao = false,
                               Callback onDimiss = {});

// The same question awaited for its answer: true after "Confirmar" (or "Sim"), false after
// "Cancelar" ("Não"), or when the dialog was closed otherwise.
//     const bool confirmado = co_await askConfirm(this, pergunta);   // a named local
QCoro::Task<bool> askConfirm(QWidget *context, QString message, bool simOuNao = false);

// "Erro" with "OK". Finishes when the dialog has closed; a click outside skips onClose.
QCoro::Task<> showErrorModal(QWidget *context, QString message, Callback onClose = [] {});

// "Sucesso" with "Fechar". Returns at once, while the dialog is still open.
void showSuccessModal(QWidget *context, QString message, Callback onClose = [] {});

// The waiting dialog, closed by its caller through this handle: close() closes this very
// dialog (never whatever else is on top). A handle that is dropped closes its dialog too.
class LoadingModal
{
public:
    explicit LoadingModal(QDialog *dialog = nullptr);
    LoadingModal(LoadingModal &&other) noexcept;
    LoadingModal &operator=(LoadingModal &&other) noexcept;
    LoadingModal(const LoadingModal &) = delete;
    LoadingModal &operator=(const LoadingModal &) = delete;
    ~LoadingModal();

    void close();
    bool isOpen() const;
    // The waiting dialog itself (null once closed).
    QDialog *dialog() const;

private:
    QPointer<QDialog> _dialog;
};

LoadingModal showLoadingModal(QWidget *context);

// One line of text with "Fechar"/"OK"; the trimmed text, or none for "Fechar". Enter in the
// field does what "OK" does.
QCoro::Task<std::optional<QString>> showInputModal(QWidget *context, QString title, int minLength = 0);

// A password on one line, never shown as typed, with "Fechar"/"OK"; the text exactly as
// typed (not trimmed), or none for "Fechar". Enter in the field does what "OK" does.
QCoro::Task<std::optional<QString>> showSenhaModal(QWidget *context, QString title);

// Up to four lines with "Cancelar"/"Confirmar"; the text exactly as typed, or none.
QCoro::Task<std::optional<QString>> showCancelarNFCeMotivo(QWidget *context, QString title);

// A picture sent as base64; text that is not base64 shows "Erro ao carregar a imagem" in a
// message bar for 4 seconds instead of a dialog.
QCoro::Task<> showImageModalBase64(QWidget *context, QString base64Image);
