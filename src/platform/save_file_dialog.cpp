#include "platform/save_file_dialog.h"

#include "platform/file_dialog.h"

#include <QFileDialog>

namespace {

// QFileDialog for a file that may not exist yet.
class NativeSaveFileDialog : public SaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> getSaveFileName(QWidget *parent, QString proposedName) override
    {
        auto *dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // No start folder and no file-type filter: only the proposed name.
        dialog->selectFile(proposedName);
        const QStringList chosen = co_await askFiles(dialog);
        if (chosen.isEmpty())
            co_return std::nullopt;
        co_return std::optional<QString>(chosen.first());
    }
};

} // namespace

template<>
std::shared_ptr<SaveFileDialog> Seam<SaveFileDialog>::makeReal()
{
    return std::make_shared<NativeSaveFileDialog>();
}
template class Seam<SaveFileDialog>;
