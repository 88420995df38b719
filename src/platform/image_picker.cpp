/*
 * Lets the user choose existing files through a QFileDialog that is set up here and handed to
 * askFiles, which opens it and deletes it once it closes.
 */
#include "platform/image_picker.h"

#include "platform/file_dialog.h"

#include <QFileDialog>

namespace {

// QFileDialog for existing files.
class NativeImagePicker : public ImagePicker
{
public:
    QCoro::Task<QStringList> pickImages(QWidget *parent) override
    {
        auto *dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        // The first filter is the one selected at opening; the second admits a picture whose
        // suffix the first does not list.
        dialog->setNameFilters({QStringLiteral("Imagens (*.png *.jpg *.jpeg *.jpe *.gif *.bmp *.webp *.heic *.heif *.tif *.tiff)"),
                                QStringLiteral("Todos os arquivos (*)")});
        return askFiles(dialog);
    }
};

} // namespace

template<>
std::shared_ptr<ImagePicker> Seam<ImagePicker>::makeReal()
{
    return std::make_shared<NativeImagePicker>();
}
template class Seam<ImagePicker>;
