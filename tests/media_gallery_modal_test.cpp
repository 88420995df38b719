#include "test_support.h"
#include "widgets/media_gallery_modal.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>

using namespace TestSupport;

namespace {

const QString png = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// A real one-page document, as the server sends an attached PDF: base64 of its bytes.
QString pdfDeUmaPagina()
{
    QByteArray bytes;
    QBuffer saida(&bytes);
    saida.open(QIODevice::WriteOnly);
    {
        QPdfWriter escritor(&saida);
        escritor.setPageSize(QPageSize(QPageSize::A5));
        QPainter p(&escritor);
        QFont fonte = p.font();
        fonte.setPointSize(28);
        p.setFont(fonte);
        p.fillRect(QRect(200, 200, 2000, 600), Qt::black);
        p.drawText(QPoint(200, 1400), QStringLiteral("Laudo técnico da OS 42"));
    }
    return QString::fromLatin1(bytes.toBase64());
}

// Whether a picture has dark ink on it (the black band the document is drawn with).
bool temTinta(const QImage &imagem)
{
    const QImage i = imagem.convertToFormat(QImage::Format_RGB32);
    int escuros = 0;
    for (int y = 0; y < i.height(); y += 2)
        for (int x = 0; x < i.width(); x += 2)
            if (qGray(i.pixel(x, y)) < 60)
                ++escuros;
    return escuros > 50;
}

} // namespace

class MediaGalleryModalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void saiDoPdf_data();
    void saiDoPdf();
    void pdfAbertoDeNovo();

private:
    // The viewer over a photo, a PDF and a photo, on the PDF's page with its document shown.
    MediaViewerModal *abrirNoPdf(QWidget &janela);
    QPointer<QPdfView> _pdf;
};

void MediaGalleryModalTest::cleanup()
{
    while (auto *d = openDialog()) {
        d->done(0);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MediaViewerModal *MediaGalleryModalTest::abrirNoPdf(QWidget &janela)
{
    const Media foto{png, QString(), QStringLiteral("image/png")};
    const Media pdf{pdfDeUmaPagina(), QString(), QStringLiteral("application/pdf")};
    showMediaViewerModal(&janela, {foto, pdf, foto});
    if (!QTest::qWaitFor([] { return qobject_cast<MediaViewerModal *>(openDialog()) && openDialog()->isVisible(); }))
        return nullptr;
    auto *v = qobject_cast<MediaViewerModal *>(openDialog());
    v->botaoProximo()->click();
    if (!QTest::qWaitFor([v] { return v->atual() == 1 && !v->animando(); }))
        return nullptr;
    _pdf = qobject_cast<QPdfView *>(v->paginaAtual());
    if (!_pdf || !_pdf->document() || _pdf->document()->status() != QPdfDocument::Status::Ready
        || _pdf->document()->pageCount() != 1)
        return nullptr;
    // The page shows the document itself, drawn off the interface thread.
    if (!QTest::qWaitFor([this] { return _pdf && temTinta(_pdf->viewport()->grab().toImage()); }))
        return nullptr;
    if (v->contador()->text() != QStringLiteral("2 / 3"))
        return nullptr;
    return v;
}

void MediaGalleryModalTest::saiDoPdf_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("destino"); // the page the viewer ends on; -1 when it closed
    QTest::newRow("tecla Esquerda") << QStringLiteral("esquerda") << 0;
    QTest::newRow("tecla Direita") << QStringLiteral("direita") << 2;
    QTest::newRow("seta Anterior") << QStringLiteral("anterior") << 0;
    QTest::newRow("seta Próximo") << QStringLiteral("proximo") << 2;
    QTest::newRow("arrasto para a esquerda") << QStringLiteral("arrastoEsquerda") << 2;
    QTest::newRow("arrasto para a direita") << QStringLiteral("arrastoDireita") << 0;
    QTest::newRow("botão Fechar") << QStringLiteral("fechar") << -1;
    QTest::newRow("Esc") << QStringLiteral("esc") << -1;
    QTest::newRow("tecla Direita, fechado no meio da passagem") << QStringLiteral("direitaEFechar") << -1;
}

// Leaving the PDF's page, whichever way, drops its viewer and keeps the application running.
void MediaGalleryModalTest::saiDoPdf()
{
    QFETCH(QString, como);
    QFETCH(int, destino);
    QWidget janela;
    janela.resize(1200, 800);
    janela.show();
    QPointer<MediaViewerModal> v = abrirNoPdf(janela);
    QVERIFY(v);
    QWidget *superficie = _pdf->viewport();
    const int largura = v->findChild<QWidget *>(QStringLiteral("paginasMedia"))->width();
    QCOMPARE(_pdf->horizontalScrollBar()->maximum(), 0); // fitted to the width: a drag pages

    if (como == QStringLiteral("esquerda"))
        QTest::keyClick(superficie, Qt::Key_Left);
    else if (como == QStringLiteral("direita"))
        QTest::keyClick(superficie, Qt::Key_Right);
    else if (como == QStringLiteral("anterior"))
        v->botaoAnterior()->click();
    else if (como == QStringLiteral("proximo"))
        v->botaoProximo()->click();
    else if (como == QStringLiteral("arrastoEsquerda"))
        TestSupport::dragAcross(superficie, -largura / 2);
    else if (como == QStringLiteral("arrastoDireita"))
        TestSupport::dragAcross(superficie, largura / 2);
    else if (como == QStringLiteral("fechar"))
        v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
    else if (como == QStringLiteral("esc"))
        QTest::keyClick(superficie, Qt::Key_Escape);
    else if (como == QStringLiteral("direitaEFechar")) {
        QTest::keyClick(superficie, Qt::Key_Right);
        QTRY_VERIFY(v->posicao() > 1.05);
        QVERIFY(v->animando());
        v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
    }

    if (destino < 0) {
        QTRY_VERIFY(!v);
    } else {
        QTRY_COMPARE(v->atual(), destino);
        QTRY_VERIFY(!v->animando());
        QCOMPARE(v->contador()->text(), QStringLiteral("%1 / 3").arg(destino + 1));
        QCOMPARE(v->paginaAtual()->objectName(), QStringLiteral("vistaImagem"));
    }
    // The PDF's viewer went with its page, and the application goes on: events still run, the
    // window still draws, and the viewer opens again over the same list.
    QTRY_VERIFY(!_pdf);
    QVERIFY(settle());
    QVERIFY(!janela.grab().isNull());
    if (v) {
        v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
        QTRY_VERIFY(!v);
    }
    QTRY_VERIFY(!openDialog());
}

// The same order's attachments opened a second time: the PDF shows again, and leaving it again
// is as safe as the first time.
void MediaGalleryModalTest::pdfAbertoDeNovo()
{
    QWidget janela;
    janela.resize(800, 760);
    janela.show();
    QPointer<MediaViewerModal> v = abrirNoPdf(janela);
    QVERIFY(v);
    v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
    QTRY_VERIFY(!v);
    QTRY_VERIFY(!_pdf);

    v = abrirNoPdf(janela);
    QVERIFY(v);
    QVERIFY(!grab(v, QStringLiteral("media_viewer_pdf")).isEmpty());
    QTest::keyClick(_pdf->viewport(), Qt::Key_Right);
    QTRY_COMPARE(v->atual(), 2);
    QTRY_VERIFY(!_pdf);
    // Back onto the PDF: its page is built again from the same bytes, and left again.
    QTest::keyClick(v, Qt::Key_Left);
    QTRY_COMPARE(v->atual(), 1);
    QTRY_VERIFY(!v->animando());
    _pdf = qobject_cast<QPdfView *>(v->paginaAtual());
    QVERIFY(_pdf);
    QTRY_VERIFY(_pdf && temTinta(_pdf->viewport()->grab().toImage()));
    QTest::keyClick(_pdf->viewport(), Qt::Key_Left);
    QTRY_COMPARE(v->atual(), 0);
    QTRY_VERIFY(!_pdf);
    v->findChild<QToolButton *>(QStringLiteral("fecharMedia"))->click();
    QTRY_VERIFY(!v);
}

TARVICO_QTEST_MAIN(MediaGalleryModalTest)
#include "media_gallery_modal_test.moc"
