/*
 * Drives NotificationService against a fake notification facility and compares what reached that
 * facility with what was left on disk. A test installs the fake, runs the service's coroutines to
 * their end with waitFor, then looks at the recorded toasts and at the picture file. The picture
 * has one fixed path, so the tests share that file and init() removes it before each of them.
 * Failures are caught inside a coroutine and compared as text.
 */
#include "fakes_home.h"
#include "core/app_error.h"
#include "services/notification_services.h"
#include "test_support.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace TestSupport;

namespace {
QString caminho() { return NotificationService::pictureFolder() + QStringLiteral("/notification_image.png"); }

// The marker keeps a missing file apart from an empty one: emptyPictureGivesEmptyFile expects zero
// bytes, and an empty array returned here for a missing file would let it pass with nothing
// written.
QByteArray conteudo()
{
    QFile file(caminho());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<ausente>");
}
// The failure text of a toast, or the empty text when it was shown. (waitFor itself does
// not return when the awaited task throws.)
QCoro::Task<QString> falhaDe(QString picture)
{
    try {
        co_await NotificationService::showNotification(picture, QStringLiteral("x"));
    } catch (const AppError &e) {
        co_return e.message();
    }
    co_return QString();
}
} // namespace

class NotificationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The file outlives the test that wrote it, so a leftover could satisfy a content check or
    // break the check that a refused picture leaves no file.
    void init() { QFile::remove(caminho()); }

    void toastWithPictureFile();
    void secondToastReplacesTheFirst();
    void emptyPictureGivesEmptyFile();
    void notBase64FailsWithoutToast();
    void refusalReachesTheCaller();
    void pictureStaysOutOfTheSharedFolder();
};

void NotificationTest::toastWithPictureFile()
{
    auto &fake = installFakeNotifications();
    QCoro::waitFor(NotificationService::initialize());
    // "aGVsbG8=" is the base64 of "hello", the five bytes the last check reads back from the file.
    QCoro::waitFor(NotificationService::showNotification(QStringLiteral("aGVsbG8="), QStringLiteral("Olá, loja!")));
    QCOMPARE(fake.initializeCalls, 1);
    const auto &id = fake.identities.value(0);
    QCOMPARE(id.appName, QStringLiteral("Tarvico"));
    QVERIFY(id.appUserModelId.count(QLatin1Char('.')) >= 2);
    QVERIFY(!id.activatorGuid.isEmpty());
    QCOMPARE(fake.toasts.size(), 1);
    const auto &t = fake.toasts[0];
    QCOMPARE(t.id, 1);
    QCOMPARE(t.title, QStringLiteral("Notificação Tarvico"));
    QCOMPARE(t.body, QStringLiteral("Olá, loja!"));
    QCOMPARE(t.imageAlt, QStringLiteral("Notificação"));
    QVERIFY(!t.imageQuery);
    QCOMPARE(t.imageUri, QUrl::fromLocalFile(caminho()).toString());
    QCOMPARE(conteudo(), QByteArray("hello"));
}

void NotificationTest::secondToastReplacesTheFirst()
{
    auto &fake = installFakeNotifications();
    QCoro::waitFor(NotificationService::showNotification(QStringLiteral("aGVsbG8="), QStringLiteral("um")));
    // "b2k=" decodes to "oi", shorter than "hello": overwriting the old bytes without truncating
    // would leave "oillo".
    QCoro::waitFor(NotificationService::showNotification(QStringLiteral("b2k="), QStringLiteral("dois")));
    QCOMPARE(fake.toasts.size(), 2);
    // The shared id makes the second toast take the first one's place, although the fake's list
    // holds both calls.
    QCOMPARE(fake.toasts[1].id, fake.toasts[0].id);
    QCOMPARE(fake.toasts[1].imageUri, fake.toasts[0].imageUri);
    QCOMPARE(conteudo(), QByteArray("oi"));
}

void NotificationTest::emptyPictureGivesEmptyFile()
{
    auto &fake = installFakeNotifications();
    QCoro::waitFor(NotificationService::showNotification(QString(), QStringLiteral("texto")));
    QCOMPARE(fake.toasts.size(), 1);
    QCOMPARE(conteudo(), QByteArray());
}

void NotificationTest::notBase64FailsWithoutToast()
{
    auto &fake = installFakeNotifications();
    // Decoding has to be strict. Qt's default base64 decoding skips characters outside the
    // alphabet and would make some picture out of this text.
    QCOMPARE(QCoro::waitFor(falhaDe(QStringLiteral("não é base64!"))),
             QStringLiteral("Imagem da notificação não é base64 válido"));
    QCOMPARE(fake.toasts.size(), 0);
    QVERIFY(!QFile::exists(caminho()));
}

void NotificationTest::refusalReachesTheCaller()
{
    auto &fake = installFakeNotifications();
    fake.refuse = true;
    QCOMPARE(QCoro::waitFor(falhaDe(QStringLiteral("aGVsbG8="))), QStringLiteral("facility refused"));
}

void NotificationTest::pictureStaysOutOfTheSharedFolder()
{
    // Someone else on the machine placed a link under the old fixed name in the shared folder.
    const QString shared = QDir::tempPath() + QStringLiteral("/notification_image.png");
    const QString alvo = QDir::tempPath() + QStringLiteral("/alvo-da-notificacao.txt");
    QFile::remove(shared);
    QFile::remove(alvo);
    {
        QFile file(alvo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("intacto");
    }
    // The link leads from the shared name to a file of known content, so a write under that name
    // would follow it and change "intacto".
    QVERIFY(QFile::link(alvo, shared));

    auto &fake = installFakeNotifications();
    QCoro::waitFor(NotificationService::showNotification(QStringLiteral("aGVsbG8="), QStringLiteral("x")));
    QCOMPARE(fake.toasts.size(), 1);
    // The path is taken from the toast's own URI, not from caminho(), so the checks cover the
    // place the toast really points to.
    const QFileInfo picture(QUrl(fake.toasts[0].imageUri).toLocalFile());
    QCOMPARE(picture.fileName(), QStringLiteral("notification_image.png"));
    QVERIFY(picture.absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Its folder is this user's alone.
    const auto permissoes = QFileInfo(picture.absolutePath()).permissions();
    QVERIFY(!(permissoes & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                            | QFile::WriteOther | QFile::ExeOther)));
    QFile file(alvo);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("intacto"));
    // A failed check returns before these two lines, which is why both names are also removed at
    // the start.
    QFile::remove(shared);
    QFile::remove(alvo);
}

TARVICO_TEST_MAIN(NotificationTest)
#include "notification_test.moc"
