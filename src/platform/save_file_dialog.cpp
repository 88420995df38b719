#include "platform/save_file_dialog.h"

#include "platform/signal_race.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {

// QFileDialog opened with open() (never exec()), awaited through its finished signal.
class NativeSaveFileDialog : public SaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> getSaveFileName(QWidget *parent, QString proposedName) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // No start folder and no file-type filter: only the proposed name.
        dialog->selectFile(proposedName);
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

        // The chosen path is taken when it is chosen; a dialog destroyed with its parent
        // counts as cancelled. (The handlers are named locals: g++ 12 destroys a lambda
        // temporary inside a coroutine's call expression twice.)
        auto chosen = std::make_shared<std::optional<QString>>();
        SignalRace race;
        const auto onSelected = [chosen](const QString &file) {
            if (!file.isEmpty())
                *chosen = file;
        };
        const auto onFinished = [&race, chosen, dialog](int result) {
            if (result != QDialog::Accepted)
                chosen->reset();
            else if (!*chosen && dialog && !dialog->selectedFiles().value(0).isEmpty())
                *chosen = dialog->selectedFiles().value(0);
            race.settle(0);
        };
        QObject::connect(dialog.data(), &QFileDialog::fileSelected, &race, onSelected);
        QObject::connect(dialog.data(), &QDialog::finished, &race, onFinished);
        race.on(dialog.data(), &QObject::destroyed, 0);
        dialog->open();
        co_await qCoro(&race, &SignalRace::decided);
        if (dialog)
            dialog->deleteLater();
        co_return *chosen;
    }
};

std::shared_ptr<SaveFileDialog> &current()
{
    static std::shared_ptr<SaveFileDialog> dialog = std::make_shared<NativeSaveFileDialog>();
    return dialog;
}

} // namespace

SaveFileDialog &SaveFileDialog::instance() { return *current(); }

void SaveFileDialog::setForTesting(std::shared_ptr<SaveFileDialog> dialog)
{
    current() = dialog ? std::move(dialog) : std::make_shared<NativeSaveFileDialog>();
}
