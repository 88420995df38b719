#include "platform/file_dialog.h"

#include "platform/signal_race.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<QStringList> askFiles(QFileDialog *opened)
{
    QPointer<QFileDialog> dialog = opened;
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);

    // The files are taken when they are chosen, before the dialog finishes; a dialog
    // destroyed with its parent before it finished counts as cancelled. (The handlers are
    // named locals: g++ 12 destroys a lambda temporary inside a coroutine's call expression
    // twice.)
    QStringList chosen;
    bool finished = false;
    SignalRace race;
    const auto onSelected = [&chosen](const QStringList &files) { chosen = files; };
    const auto onFinished = [&race, &chosen, &finished, dialog](int result) {
        finished = true;
        if (result != QDialog::Accepted)
            chosen.clear();
        else if (chosen.isEmpty() && dialog)
            chosen = dialog->selectedFiles();
        race.settle(0);
    };
    const auto onDestroyed = [&race, &chosen, &finished] {
        if (!finished)
            chosen.clear();
        race.settle(0);
    };
    QObject::connect(dialog.data(), &QFileDialog::filesSelected, &race, onSelected);
    QObject::connect(dialog.data(), &QDialog::finished, &race, onFinished);
    QObject::connect(dialog.data(), &QObject::destroyed, &race, onDestroyed);
    dialog->open();
    co_await qCoro(&race, &SignalRace::decided);
    if (dialog)
        dialog->deleteLater();
    chosen.removeAll(QString());
    co_return chosen;
}
