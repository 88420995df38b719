// Placeholder bodies: the dialogs themselves are being built.
#include "widgets/modais.h"

#include <QDebug>
#include <QDialog>

QCoro::Task<> showConfirmModal(QWidget *, QString message, Callback, bool, Callback)
{
    qDebug().noquote() << message;
    co_return;
}

QCoro::Task<> showErrorModal(QWidget *, QString message, Callback)
{
    qDebug().noquote() << message;
    co_return;
}

void showSuccessModal(QWidget *, QString message, Callback) { qDebug().noquote() << message; }

LoadingModal::LoadingModal(QDialog *dialog) : _dialog(dialog) {}
LoadingModal::LoadingModal(LoadingModal &&other) noexcept : _dialog(other._dialog) { other._dialog = nullptr; }
LoadingModal &LoadingModal::operator=(LoadingModal &&other) noexcept
{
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
    if (_dialog)
        _dialog->close();
    _dialog = nullptr;
}
bool LoadingModal::isOpen() const { return _dialog; }

LoadingModal showLoadingModal(QWidget *) { return LoadingModal(); }

QCoro::Task<std::optional<QString>> showInputModal(QWidget *, QString, int) { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> showCancelarNFCeMotivo(QWidget *, QString) { co_return std::nullopt; }
QCoro::Task<> showImageModalBase64(QWidget *, QString) { co_return; }
