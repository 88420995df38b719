#include "platform/image_picker.h"

#include "platform/signal_race.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {

// QFileDialog for existing files, opened with open() (never exec()), awaited through its
// finished signal.
class NativeImagePicker : public ImagePicker
{
public:
    QCoro::Task<QStringList> pickImages(QWidget *parent) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilters({QStringLiteral("Imagens (*.png *.jpg *.jpeg *.jpe *.gif *.bmp *.webp *.heic *.heif *.tif *.tiff)"),
                                QStringLiteral("Todos os arquivos (*)")});
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

        // A dialog destroyed with its parent counts as closed without a choice. (The handler
        // is a named local: g++ 12 destroys a lambda temporary inside a coroutine's call
        // expression twice.)
        auto chosen = std::make_shared<QStringList>();
        SignalRace race;
        const auto onFinished = [&race, chosen, dialog](int result) {
            if (result == QDialog::Accepted && dialog)
                *chosen = dialog->selectedFiles();
            race.settle(0);
        };
        QObject::connect(dialog.data(), &QDialog::finished, &race, onFinished);
        race.on(dialog.data(), &QObject::destroyed, 0);
        dialog->open();
        co_await qCoro(&race, &SignalRace::decided);
        if (dialog)
            dialog->deleteLater();
        co_return *chosen;
    }
};

std::shared_ptr<ImagePicker> &current()
{
    static std::shared_ptr<ImagePicker> picker = std::make_shared<NativeImagePicker>();
    return picker;
}

} // namespace

ImagePicker &ImagePicker::instance() { return *current(); }

void ImagePicker::setForTesting(std::shared_ptr<ImagePicker> picker)
{
    current() = picker ? std::move(picker) : std::make_shared<NativeImagePicker>();
}
