#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

// The native save-file dialog: asks where to save a file, proposing a name. Tests install a
// double that answers at once. Screens save through FileOutput (services/file_output.h),
// which makes the proposed name safe and writes the file.
class SaveFileDialog
{
public:
    virtual ~SaveFileDialog() = default;
    // The path the user chose, exactly as chosen, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> getSaveFileName(QWidget *parent, QString proposedName) = 0;

    static SaveFileDialog &instance();
    static void setForTesting(std::shared_ptr<SaveFileDialog> dialog);
};
