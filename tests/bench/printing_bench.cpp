// Receipt printing speed: an 80 mm receipt's PDF page to printer bytes, as the interface
// thread does it when the user prints. Run with `./dev bench`.
#include "platform/escpos.h"
#include "platform/pdf_raster.h"
#include "receipt_pdf.h"
#include "services/file_output.h"
#include "services/printer_service.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfDocument>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <unistd.h>
#include <map>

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

// QtPdf's own work on the page: the document opened from the bytes and its first page rendered.
// What the whole path costs at the least; the rest of escPos (base64, the page laid on white,
// the image step) is ours.
void renderOnly(benchmark::State &state)
{
    QByteArray pdf = FileOutput::decodeBase64(receipt);
    for (auto _ : state) {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        if (document.status() != QPdfDocument::Status::Ready)
            state.SkipWithError("QtPdf did not open the receipt at once");
        const QSizeF points = document.pagePointSize(0);
        const QImage page = document.render(0, QSize(qRound(points.width() * 200 / 72.0), qRound(points.height() * 200 / 72.0)));
        benchmark::DoNotOptimize(page.constBits());
    }
}

// Keeps the times of the runs, so that the figures against their goals follow the table.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> ms;
    double pixels = 0;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            ms[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (const auto it = run.counters.find("pixels"); it != run.counters.end())
                pixels = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

const char *verdict(bool met) { return met ? "met" : "NOT MET"; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// The goals' figures from rounds that take each path in turn, so that a busy moment of the
// machine weighs on both sides of a difference alike: per round QtPdf's own work, the whole
// path and the image step; the medians over the rounds, and the median of the per-round
// differences.
void pairedFigures(int rounds)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    QByteArray pdf = FileOutput::decodeBase64(receipt);
    const QImage page = PdfRaster::firstPage(pdf, 200).value_or(QImage());
    const double pixels = double(page.width()) * page.height();
    std::vector<double> whole, render, ours, image;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            const QSizeF points = document.pagePointSize(0);
            const QImage rendered = document.render(0, QSize(qRound(points.width() * 200 / 72.0), qRound(points.height() * 200 / 72.0)));
            benchmark::DoNotOptimize(rendered.constBits());
        }
        const auto t1 = Clock::now();
        const QByteArray bytes = PrinterService::generatePdfAsEscPosImage(receipt);
        benchmark::DoNotOptimize(bytes.constData());
        const auto t2 = Clock::now();
        const QByteArray imageBytes = EscPos::image(page);
        benchmark::DoNotOptimize(imageBytes.constData());
        const auto t3 = Clock::now();
        render.push_back(ms(t0, t1));
        whole.push_back(ms(t1, t2));
        ours.push_back(ms(t1, t2) - ms(t0, t1));
        image.push_back(ms(t2, t3) * 1e6 / pixels);
    }
    const double nsPerPixel = median(image);
    std::printf("image step (%dx%d page, median of %d rounds): %.2f ns per pixel, %.3f ms (goal <= 1 ns): %s\n",
                page.width(), page.height(), rounds, nsPerPixel, nsPerPixel * pixels / 1e6, verdict(nsPerPixel <= 1.0));
    const double rest = median(ours);
    std::printf("PDF page to ESC/POS bytes (median of %d rounds): %.2f ms, QtPdf's opening and rasterising %.2f ms, "
                "the rest %.2f ms (goal <= 5 ms): %s\n",
                rounds, median(whole), median(render), rest, verdict(rest <= 5.0));
}

} // namespace

BENCHMARK(escPos)->Unit(benchmark::kMillisecond);
BENCHMARK(zpl)->Unit(benchmark::kMillisecond);
BENCHMARK(escPosImage)->Unit(benchmark::kMillisecond);
BENCHMARK(rasterOnly)->Arg(200)->Arg(203)->Unit(benchmark::kMillisecond);
BENCHMARK(renderOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A till receipt of 30 items: 80 x 180 mm.
    receipt = QString::fromLatin1(ReceiptPdf::receipt(30).toBase64());
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    pairedFigures(60);
    benchmark::Shutdown();
    return 0;
}
