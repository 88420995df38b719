/*
 * Reports one failure twice: the console gets errorText's wording, the message bar an AppError's
 * own message or, for other exceptions, what().
 */
#include "widgets/save_failure.h"

#include "core/app_error.h"
#include "widgets/message_bar.h"

#include <QDebug>

void showSaveFailure(QWidget *context, const QString &consoleText, const std::exception &e)
{
    qDebug().noquote() << consoleText + errorText(e);
    const auto *app = dynamic_cast<const AppError *>(&e);
    const QString message = app ? app->message() : QString::fromUtf8(e.what());
    showMessageBar(context, QString::fromUtf16(textoFalhaArquivo) + message, 6000);
}
