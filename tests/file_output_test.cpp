/*
 * Checks how a document becomes a file: its name is made fit for a file system, its base64 text is
 * decoded strictly, a save dialog proposes the name, and the bytes are written where the user
 * chose. The dialog is replaced by a fake that hands back a preset answer and records the names
 * proposed to it. Tests therefore set the answer first, await the save, and then look at both the
 * disk and the fake.
 */
#include "fake_save_file.h"
#include "core/app_error.h"
#include "platform/save_file_dialog.h"
#include "services/file_output.h"
#include "test_support.h"
#include "widgets/message_bar.h"
#include "widgets/save_failure.h"

#include <QFile>
#include <QTemporaryDir>

using namespace TestSupport;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class FileOutputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void safeFileName_data();
    void safeFileName();
    void strictBase64_data();
    void strictBase64();
    void savesWhereChosen();
    void cancelledWritesNothing();
    void writeFailureKeepsTheOldFile();
    void notBase64OpensNoDialog();
    void failureIsShown();

private:
    // Shared with SaveFileDialog, so a test can still set the answer and read the proposals after
    // handing it over.
    std::shared_ptr<FakeSaveFile> _save;
};

void FileOutputTest::init()
{
    _save = std::make_shared<FakeSaveFile>();
    SaveFileDialog::setForTesting(_save);
}

// Takes the fake out again, so it does not stay installed after the test.
void FileOutputTest::cleanup() { SaveFileDialog::setForTesting(nullptr); }

void FileOutputTest::safeFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name");
    const QString pdf = QStringLiteral(".pdf");
    QTest::newRow("plain") << "NFCe_55" << pdf << "NFCe_55.pdf";
    // The extension is appended without looking at the text, so a name that already has it gets it
    // twice.
    QTest::newRow("already ends with the extension") << "NFCe_55.pdf" << pdf << "NFCe_55.pdf.pdf";
    QTest::newRow("extension without its dot") << "NFe_xml_7" << "xml" << "NFe_xml_7.xml";
    QTest::newRow("parent folder") << "../x" << pdf << "_x.pdf";
    // Slashes become underscores and the dots at the start are dropped, so ".._.._etc_passwd" ends
    // as "_.._etc_passwd". The dots in the middle stay, harmless without a separator.
    QTest::newRow("deeper parent folders") << "../../etc/passwd" << pdf << "_.._etc_passwd.pdf";
    QTest::newRow("hidden file") << ".hidden" << pdf << "hidden.pdf";
    QTest::newRow("blank and slash") << "a b/c" << pdf << "a_b_c.pdf";
    // Each forbidden character gives its own underscore: the colon and the backslash after C make
    // two.
    QTest::newRow("Windows path") << "C:\\Users\\x" << pdf << "C__Users_x.pdf";
    QTest::newRow("controls and reserved") << "a\tb\nc*d?e\"f<g>h|i" << pdf << "a_b_c_d_e_f_g_h_i.pdf";
    QTest::newRow("empty") << "" << pdf << "documento.pdf";
    // A name left with nothing but replacements falls back to "documento", as an empty one does.
    QTest::newRow("only forbidden characters") << "/ \\:*" << pdf << "documento.pdf";
    QTest::newRow("only dots") << "..." << pdf << "documento.pdf";
    QTest::newRow("accents kept") << "Orçamento São João" << pdf << "Orçamento_São_João.pdf";
    QTest::newRow("decomposed accent composed") << QStringLiteral("Sa\u0303o") << pdf << "São.pdf";
    QTest::newRow("emoji is one blank") << QStringLiteral("a\U0001F600b") << pdf << "a_b.pdf";
    // The extension counts towards the length: 96 letters and the 4 characters of ".pdf" make 100.
    QTest::newRow("300 characters") << QString(300, QLatin1Char('a')) << pdf << QString(96, QLatin1Char('a')) + pdf;
    // A letter outside the first plane takes two UTF-16 units: never cut in half.
    QTest::newRow("astral letter at the cut") << QString(95, QLatin1Char('a')) + QStringLiteral("\U0001D400") << pdf
                                              << QString(95, QLatin1Char('a')) + pdf;
}

void FileOutputTest::safeFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    const QString got = FileOutput::safeFileName(text, extension);
    QCOMPARE(got, name);
    // Checked for each row, so the limit holds for short and odd names too.
    QVERIFY(got.size() <= FileOutput::maxNameLength);
}

void FileOutputTest::strictBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PDF header") << "JVBERi0xLjQK" << true << QByteArray("%PDF-1.4\n");
    QTest::newRow("one padding") << "aGVsbG8=" << true << QByteArray("hello");
    QTest::newRow("two paddings") << "aGk=" << true << QByteArray("hi");
    // An empty text is valid and gives no bytes, which is different from a refusal.
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("garbage") << "isto não é base64" << false << QByteArray();
    // Eleven characters are not a multiple of four, and the missing "=" is not filled in.
    QTest::newRow("missing padding") << "JVBERi0xLjQ" << false << QByteArray();
    QTest::newRow("blank inside") << "aGVs bG8=" << false << QByteArray();
    QTest::newRow("line break inside") << "aGVs\nbG8=" << false << QByteArray();
    QTest::newRow("url-safe alphabet") << "-_-_" << false << QByteArray();
    QTest::newRow("data URI") << "data:application/pdf;base64,JVBERi0xLjQK" << false << QByteArray();
    // Four characters, so the length is right and the last character alone is the reason to
    // refuse.
    QTest::newRow("beyond Latin-1") << QStringLiteral("aGk\u2260") << false << QByteArray();
    QTest::newRow("Latin-1 letter") << QStringLiteral("aGk\u00e9") << false << QByteArray();
}

// Compares the two ways to decode: fromBase64() gives an empty optional for a bad text, while
// decodeBase64() throws an AppError with a message for the user.
void FileOutputTest::strictBase64()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto got = FileOutput::fromBase64(text);
    QCOMPARE(got.has_value(), valid);
    if (valid) {
        QCOMPARE(*got, bytes);
        QCOMPARE(FileOutput::decodeBase64(text), bytes);
        return;
    }
    try {
        FileOutput::decodeBase64(text);
        QFAIL("a text that is not base64 must be refused");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("O documento recebido não é um texto base64 válido."));
    }
}

void FileOutputTest::savesWhereChosen()
{
    QTemporaryDir dir;
    // Exactly where the user chose (no extension added to the path), replacing what was there.
    const QString path = dir.filePath(QStringLiteral("escolhido"));
    // Longer than the new content, so a file written over without being cut would show the old
    // tail.
    put(path, "conteúdo antigo, bem mais longo que o novo");
    _save->answer = path;
    QCOMPARE(TestSupport::await(FileOutput::saveBase64As(nullptr, QStringLiteral("NFe 10/2026"), QStringLiteral(".pdf"),
                                                         QStringLiteral("JVBERi0xLjQK"))),
             true);
    // The cleaned name with its extension is just the proposal. The path chosen has no extension
    // and is used unchanged.
    QCOMPARE(_save->proposed, QStringList{QStringLiteral("NFe_10_2026.pdf")});
    QCOMPARE(contents(path), QByteArray("%PDF-1.4\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("escolhido")}); // no temporary left

    const QByteArray xml = QStringLiteral("<nota>ção</nota>").toUtf8();
    QCOMPARE(TestSupport::await(FileOutput::saveAs(nullptr, QStringLiteral("NFe_xml_10"), QStringLiteral(".xml"), xml)), true);
    QCOMPARE(_save->proposed.last(), QStringLiteral("NFe_xml_10.xml"));
    QCOMPARE(contents(path), xml);
}

void FileOutputTest::cancelledWritesNothing()
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // Moves into an empty folder, so that a file written to a relative path would be found by the
    // listing at the end.
    QVERIFY(QDir::setCurrent(dir.path()));
    // Declared after dir, so it runs first on the way out: the working directory is restored
    // before the temporary folder is removed, even when a check fails.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    _save->answer = std::nullopt;
    QCOMPARE(TestSupport::await(FileOutput::saveAs(nullptr, QStringLiteral("x"), QStringLiteral(".pdf"), "abc")), false);
    QCOMPARE(_save->proposed.size(), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void FileOutputTest::writeFailureKeepsTheOldFile()
{
    QTemporaryDir dir;
    // A folder that is a file: no one (root included) can write below it.
    const QString file = dir.filePath(QStringLiteral("arquivo"));
    put(file, "velho");
    _save->answer = file + QStringLiteral("/x.pdf");
    const QString failure = failureOf(FileOutput::saveAs(nullptr, QStringLiteral("x"), QStringLiteral(".pdf"), "novo"));
    // failureOf() gives a fixed text when nothing failed, so that text has to be ruled out as well
    // as an empty message.
    QVERIFY2(failure != QStringLiteral("(no failure)") && !failure.isEmpty(), qPrintable(failure));
    QCOMPARE(contents(file), QByteArray("velho"));
    // The result of writeFileNow() holds a value when the write failed.
    QCOMPARE(FileOutput::writeFileNow(file + QStringLiteral("/y"), "novo").has_value(), true);
}

// The text is decoded before the user is asked for a place, so a bad document fails without a name
// being proposed.
void FileOutputTest::notBase64OpensNoDialog()
{
    _save->answer = QStringLiteral("/nunca");
    QCOMPARE(failureOf(FileOutput::saveBase64As(nullptr, QStringLiteral("x"), QStringLiteral(".pdf"), QStringLiteral("%%%"))),
             QStringLiteral("O documento recebido não é um texto base64 válido."));
    QCOMPARE(_save->proposed, QStringList());
}

void FileOutputTest::failureIsShown()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // Has to exist before the calls below, as it collects what they print.
    MessageCapture console;
    showSaveFailure(&window, QStringLiteral("Erro ao baixar a NFe: "), AppError(QStringLiteral("Disco cheio")));
    // The console gets the caller's prefix, "Exception: " and the message, while the bar in the
    // window puts its own sentence before the same message.
    QVERIFY(console.contains(QStringLiteral("Erro ao baixar a NFe: Exception: Disco cheio")));
    QCOMPARE(messageBarText(&window), QStringLiteral("Não foi possível salvar o arquivo: Disco cheio"));

    // A screen that was left gets the console line only.
    showSaveFailure(nullptr, QStringLiteral("Erro ao baixar a NFS-e: "), AppError(QStringLiteral("x")));
    QVERIFY(console.contains(QStringLiteral("Erro ao baixar a NFS-e: Exception: x")));
}

TARVICO_TEST_MAIN(FileOutputTest)
#include "file_output_test.moc"
