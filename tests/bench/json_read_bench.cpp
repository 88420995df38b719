// Reading a large reply: the demo's products and people, repeated to a 5.3 MB reply, from
// the bytes to the records, against simdjson's own parse and walk of the same bytes in the
// same run. Run with `./dev bench`; the ratios are printed at the end.
#include "models/json_read.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "services/reply_content.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <simdjson.h>

namespace {

constexpr qsizetype replyBytes = 5300 * 1024;
const QByteArray contentType = "application/json; charset=utf-8";

QByteArray fixture(const char *relative)
{
    QFile f(QStringLiteral(TARVICO_DEMO_FIXTURES "/") + QString::fromLatin1(relative));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", relative);
    return f.readAll();
}

// The fixture's records again and again, each with an id of its own, as one envelope.
QByteArray largeReply(const char *relative, const char *idKey, int &records)
{
    const nlohmann::json list = nlohmann::json::parse(fixture(relative).toStdString());
    std::string content = "[";
    records = 0;
    while (qsizetype(content.size()) < replyBytes) {
        for (nlohmann::json record : list) {
            record[idKey] = 100000 + records;
            if (records++)
                content += ',';
            content += record.dump();
        }
    }
    content += ']';
    return QByteArray::fromStdString("{\"code\":0,\"content\":" + content + ",\"msg\":\"\"}");
}

struct Reply
{
    QByteArray body;
    int records = 0;
};

Reply &products()
{
    static Reply r = [] {
        Reply out;
        out.body = largeReply("Produtos/ProdutosByEan.GET.json", "idProduto", out.records);
        return out;
    }();
    return r;
}

Reply &people()
{
    static Reply r = [] {
        Reply out;
        out.body = largeReply("pessoas/Pessoas.GET.json", "idPessoa", out.records);
        return out;
    }();
    return r;
}

// simdjson's own: parse, then touch every value once.
std::size_t walk(simdjson::dom::element e)
{
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::ARRAY: {
        std::size_t n = 1;
        const simdjson::dom::array list = e.get_array().value_unsafe();
        for (const auto child : list)
            n += walk(child);
        return n;
    }
    case T::OBJECT: {
        std::size_t n = 1;
        const simdjson::dom::object fields = e.get_object().value_unsafe();
        for (const auto field : fields)
            n += field.key.size() + walk(field.value);
        return n;
    }
    case T::STRING: return e.get_string().value_unsafe().size();
    case T::INT64: return std::size_t(e.get_int64().value_unsafe() & 1);
    case T::UINT64: return std::size_t(e.get_uint64().value_unsafe() & 1);
    case T::DOUBLE: return e.get_double().value_unsafe() > 0 ? 1 : 0;
    case T::BOOL: return e.get_bool().value_unsafe() ? 1 : 0;
    default: return 0;
    }
}

void simdjsonParseAndWalk(benchmark::State &state, Reply &reply)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        const auto root = parser.parse(reply.body.constData(), std::size_t(reply.body.size()));
        if (root.error())
            state.SkipWithError("simdjson refused the reply");
        benchmark::DoNotOptimize(walk(root.value_unsafe()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

template<class Record>
QList<Record> readRecords(const JsonRead::Value &content)
{
    return JsonRead::readList<Record>(content, "registros", &Record::fromJson);
}

// What HttpService::get(path, reader) does with the bytes, here on this thread.
template<class Record>
void reader(benchmark::State &state, Reply &reply)
{
    qsizetype n = 0;
    for (auto _ : state) {
        QList<Record> records;
        const ReplyContent::Reader read = [&](const JsonRead::Value &c) { records = readRecords<Record>(c); };
        ReplyContent::read(reply.body, contentType, "Erro GET ", read);
        n = records.size();
        benchmark::DoNotOptimize(records.constData());
        // Bytes to records is what is timed; the records' end is the screen's business.
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    if (n != reply.records)
        state.SkipWithError("records lost");
    state.counters["records"] = double(n);
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

// The plain HttpService::get and the records read from its nlohmann value.
template<class Record>
void nlohmannPath(benchmark::State &state, Reply &reply)
{
    for (auto _ : state) {
        QList<Record> records;
        {
            const nlohmann::json content = ReplyContent::take(reply.body, contentType, "Erro GET ");
            records = readRecords<Record>(content);
        }
        benchmark::DoNotOptimize(records.constData());
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

void products_simdjson(benchmark::State &s) { simdjsonParseAndWalk(s, products()); }
void products_reader(benchmark::State &s) { reader<Produto>(s, products()); }
void products_nlohmann(benchmark::State &s) { nlohmannPath<Produto>(s, products()); }
void people_simdjson(benchmark::State &s) { simdjsonParseAndWalk(s, people()); }
void people_reader(benchmark::State &s) { reader<Pessoas>(s, people()); }
void people_nlohmann(benchmark::State &s) { nlohmannPath<Pessoas>(s, people()); }

// Keeps the times of the runs, so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(products_simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(products_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(products_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(people_simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(people_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(people_nlohmann)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *reply : {"products", "people"}) {
        const std::string name(reply);
        const auto base = reporter.ms.find(name + "_simdjson");
        if (base == reporter.ms.end())
            continue;
        const Reply &r = name == "products" ? products() : people();
        for (const char *path : {"reader", "nlohmann"}) {
            const auto it = reporter.ms.find(name + "_" + path);
            if (it != reporter.ms.end())
                std::printf("%s (%.1f MB, %d records), %s: %.2f ms, %.2fx simdjson's parse and walk (%.2f ms)\n", reply,
                            double(r.body.size()) / (1024 * 1024), r.records, path, it->second, it->second / base->second,
                            base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
