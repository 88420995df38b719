#pragma once

#include "platform/seam.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The native save-file dialog: asks where to save a file, proposing a name. Tests install a
// double that answers at once. Screens save through FileOutput (services/file_output.h),
// which makes the proposed name safe and writes the file.
class SaveFileDialog : public Seam<SaveFileDialog>
{
public:
    // The path the user chose, exactly as chosen, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> getSaveFileName(QWidget *parent, QString proposedName) = 0;
};

template<>
std::shared_ptr<SaveFileDialog> Seam<SaveFileDialog>::makeReal();
extern template class Seam<SaveFileDialog>;
