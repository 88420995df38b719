#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

class QFileDialog;

// Opens a file dialog made and set up by the caller (with open(), never exec(): modal to its
// parent's window, or to the application without a parent) and finishes when it closes. Gives
// the files chosen, in the dialog's order; none when it was cancelled or destroyed with its
// parent. The dialog is deleted afterwards.
QCoro::Task<QStringList> askFiles(QFileDialog *dialog);
