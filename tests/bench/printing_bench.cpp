// Receipt printing speed: an 80 mm receipt's PDF page to printer bytes, as the interface
// thread does it when the user prints. Run with `./dev bench`.
#include "platform/escpos.h"
#include "platform/pdf_raster.h"
#include "receipt_pdf.h"
#include "services/file_output.h"
#include "services/printer_service.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

QString receipt;

void escPos(benchmark::State &state)
{
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = PrinterService::generatePdfAsEscPosImage(receipt);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}

void zpl(benchmark::State &state)
{
    WifiZplPrinterService service(std::make_shared<WifiImpressora>(ProtocoloImpressora::zpl, 3, "127.0.0.1", 9100));
    qint64 size = 0;
    for (auto _ : state) {
        const QString text = service.generatePdfAsZplImage(receipt);
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = double(size);
}

// The image step alone: the rasterised page (about 632 x 1608 at 200 dpi) to ESC/POS bytes,
// with the time per pixel.
void escPosImage(benchmark::State &state)
{
    const auto page = PdfRaster::firstPage(FileOutput::decodeBase64(receipt), 200);
    const QImage image = page.value_or(QImage());
    for (auto _ : state) {
        const QByteArray bytes = EscPos::image(image);
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["pixels"] = double(image.width()) * image.height();
    state.counters["s/pixel"] = benchmark::Counter(double(image.width()) * image.height(),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The share of the page's rasterising in both.
void rasterOnly(benchmark::State &state)
{
    const QByteArray pdf = FileOutput::decodeBase64(receipt);
    for (auto _ : state) {
        const auto page = PdfRaster::firstPage(pdf, int(state.range(0)));
        benchmark::DoNotOptimize(page->constBits());
    }
}

} // namespace

BENCHMARK(escPos)->Unit(benchmark::kMillisecond);
BENCHMARK(zpl)->Unit(benchmark::kMillisecond);
BENCHMARK(escPosImage)->Unit(benchmark::kMillisecond);
BENCHMARK(rasterOnly)->Arg(200)->Arg(203)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A till receipt of 30 items: 80 x 180 mm.
    receipt = QString::fromLatin1(ReceiptPdf::receipt(30).toBase64());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
