/*
 * Drives the Qt file dialog that the image picker opens, from code instead of by hand. Each test
 * starts a pick, polls for the modal dialog, acts on it and then awaits the result.
 */
#include "platform/image_picker.h"
#include "test_support.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

// The real image picker: opened without blocking, the files chosen in their order, nothing
// when cancelled or when its window goes away under it.
class FileDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // With no substitute set, instance() gives the real picker.
        ImagePicker::setForTesting(nullptr);
        _host = new QWidget;
        _host->resize(800, 600);
        _host->show();
    }
    void cleanup() { delete _host; }

    void imagensEscolhidas()
    {
        QTemporaryDir dir;
        // Empty files are enough, as just their paths are compared.
        for (const char *nome : {"a.png", "b.jpg"}) {
            QFile f(dir.filePath(QString::fromLatin1(nome)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto escolha = ImagePicker::instance().pickImages(_host);
        QVERIFY(!escolha.isReady());
        QFileDialog *files = nullptr;
        // The dialog appears once events run, hence the polling.
        QTRY_VERIFY((files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFiles);
        files->setDirectory(dir.path());
        // Several names go in one text, each in quotes.
        files->selectFile(QStringLiteral("\"a.png\" \"b.jpg\""));
        // accept() is protected in QFileDialog, so it is called by name.
        QMetaObject::invokeMethod(files, "accept");
        QCOMPARE(TestSupport::await(std::move(escolha)),
                 (QStringList{dir.filePath(QStringLiteral("a.png")), dir.filePath(QStringLiteral("b.jpg"))}));
    }

    void canceladoOuSemJanela()
    {
        auto cancelada = ImagePicker::instance().pickImages(_host);
        QFileDialog *files = nullptr;
        QTRY_VERIFY((files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        files->reject();
        QCOMPARE(TestSupport::await(std::move(cancelada)), QStringList());

        auto semJanela = ImagePicker::instance().pickImages(_host);
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        // The QPointer turns null here, so cleanup() has nothing left to delete.
        delete _host; // the dialog goes with it
        QCOMPARE(TestSupport::await(std::move(semJanela)), QStringList());
    }

private:
    QPointer<QWidget> _host;
};

TARVICO_TEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
