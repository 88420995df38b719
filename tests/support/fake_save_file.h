#pragma once

// The save-file dialog of the tests: answers at once with `answer` (none: cancelled), and
// keeps the names it was asked to propose and the windows it was opened over.

#include "platform/save_file_dialog.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FakeSaveFile : public SaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> getSaveFileName(QWidget *parent, QString proposedName) override
    {
        parents.append(parent);
        proposed.append(proposedName);
        // A copy: QCoro moves from what co_return names.
        const std::optional<QString> chosen = answer;
        co_return chosen;
    }
    std::optional<QString> answer;
    QStringList proposed;
    QList<QPointer<QWidget>> parents;
};
