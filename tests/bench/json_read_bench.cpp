// Reading a large reply: the demo's products and people, repeated to a 5.3 MB reply, from
// the bytes to the records, against simdjson's own parse and walk of the same bytes in the
// same run. Each list is read twice: with its keys in the server's order (the fixture's own)
// and with its keys sorted, an order that the reader's questions do not follow. Run with
// `./dev bench`; one line per list and order at the end says whether the reader keeps within
// readerBudget times simdjson's parse and walk, from rounds of the two run back to back.
#include "models/json_read.h"
#include "models/pessoas.h"
#include "models/produto.h"
#include "services/reply_content.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <simdjson.h>

namespace {

constexpr qsizetype replyBytes = 5300 * 1024;
// The reader's time may be at most this many times simdjson's parse and walk.
constexpr double readerBudget = 3.5;
const QByteArray contentType = "application/json; charset=utf-8";

QByteArray fixture(const char *relative)
{
    QFile f(QStringLiteral(TARVICO_DEMO_FIXTURES "/") + QString::fromLatin1(relative));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", relative);
    return f.readAll();
}

// The fixture's records again and again, each with an id of its own, as one envelope. An
// ordered_json keeps each record's keys in the fixture's order; a json sorts them.
template<class JsonType>
QByteArray largeReply(const char *relative, const char *idKey, int &records)
{
    const JsonType list = JsonType::parse(fixture(relative).toStdString());
    std::string content = "[";
    records = 0;
    while (qsizetype(content.size()) < replyBytes) {
        for (JsonType record : list) {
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

enum class Order { Server, Sorted };

template<Order order>
Reply makeReply(const char *relative, const char *idKey)
{
    Reply out;
    if constexpr (order == Order::Server)
        out.body = largeReply<nlohmann::ordered_json>(relative, idKey, out.records);
    else
        out.body = largeReply<nlohmann::json>(relative, idKey, out.records);
    return out;
}

template<Order order>
Reply &products()
{
    static Reply r = makeReply<order>("Produtos/ProdutosByEan.GET.json", "idProduto");
    return r;
}

template<Order order>
Reply &people()
{
    static Reply r = makeReply<order>("pessoas/Pessoas.GET.json", "idPessoa");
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
    state.counters["records"] = double(reply.records);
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
    state.counters["records"] = double(reply.records);
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

#define TARVICO_LIST_BENCHES(list, Record, order, tag)                                                           \
    void list##_##tag##_simdjson(benchmark::State &s) { simdjsonParseAndWalk(s, list<Order::order>()); }             \
    void list##_##tag##_reader(benchmark::State &s) { reader<Record>(s, list<Order::order>()); }                    \
    void list##_##tag##_nlohmann(benchmark::State &s) { nlohmannPath<Record>(s, list<Order::order>()); }            \
    BENCHMARK(list##_##tag##_simdjson)->Unit(benchmark::kMillisecond);                                             \
    BENCHMARK(list##_##tag##_reader)->Unit(benchmark::kMillisecond);                                               \
    BENCHMARK(list##_##tag##_nlohmann)->Unit(benchmark::kMillisecond);

TARVICO_LIST_BENCHES(products, Produto, Server, server)
TARVICO_LIST_BENCHES(products, Produto, Sorted, sorted)
TARVICO_LIST_BENCHES(people, Pessoas, Server, server)
TARVICO_LIST_BENCHES(people, Pessoas, Sorted, sorted)

// The verdict's ratio: rounds of simdjson, reader, reader, simdjson back to back, so that each
// round's two sides see the same machine, and the median of the rounds' ratios, so that a round
// that a burst of load fell on does not decide. Each side runs once per turn, as in the table.
constexpr int pairedRounds = 15;

double msOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double timeSimdjson(simdjson::dom::parser &parser, const Reply &reply)
{
    const auto start = std::chrono::steady_clock::now();
    const auto root = parser.parse(reply.body.constData(), std::size_t(reply.body.size()));
    if (root.error())
        qFatal("simdjson refused the reply");
    benchmark::DoNotOptimize(walk(root.value_unsafe()));
    return msOf(std::chrono::steady_clock::now() - start);
}

template<class Record>
double timeReader(const Reply &reply)
{
    QList<Record> records;
    const auto start = std::chrono::steady_clock::now();
    const ReplyContent::Reader read = [&](const JsonRead::Value &c) { records = readRecords<Record>(c); };
    ReplyContent::read(reply.body, contentType, "Erro GET ", read);
    benchmark::DoNotOptimize(records.constData());
    const double ms = msOf(std::chrono::steady_clock::now() - start);
    if (records.size() != reply.records)
        qFatal("records lost");
    return ms; // the records' end is not timed
}

struct Paired
{
    double ratio, readerMs, simdjsonMs; // medians
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template<class Record>
Paired paired(const Reply &reply)
{
    simdjson::dom::parser parser;
    (void)timeSimdjson(parser, reply); // warm: the parser's buffers, the reader's shared parser
    (void)timeReader<Record>(reply);
    std::vector<double> ratios, readers, bases;
    for (int round = 0; round < pairedRounds; ++round) {
        const double s1 = timeSimdjson(parser, reply);
        const double r1 = timeReader<Record>(reply);
        const double r2 = timeReader<Record>(reply);
        const double s2 = timeSimdjson(parser, reply);
        ratios.push_back((r1 + r2) / (s1 + s2));
        readers.push_back((r1 + r2) / 2);
        bases.push_back((s1 + s2) / 2);
    }
    return {median(ratios), median(readers), median(bases)};
}

// Keeps the times of the runs, so that the ratios can be printed after the table. With
// repetitions (--benchmark_repetitions, interleaved with --benchmark_enable_random_interleaving)
// the median of a benchmark's runs stands for it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, double> medians; // Google Benchmark's own, when it shows only those
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> median(const std::string &name) const
    {
        if (const auto m = medians.find(name); m != medians.end())
            return m->second;
        const auto it = ms.find(name);
        if (it == ms.end() || it->second.empty())
            return std::nullopt;
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Unless told otherwise, each benchmark runs five times, in an order shuffled across all
    // of them, so that a burst of load on the machine does not fall on one side of a ratio;
    // the table shows the aggregates and the ratios take the medians.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5", interleaving = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_display_aggregates_only=true";
    const auto given = [&](const char *flag) {
        return std::any_of(args.begin() + 1, args.end(), [&](const char *a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleaving.data());
    if (!given("--benchmark_display_aggregates_only") && !given("--benchmark_report_aggregates_only"))
        args.push_back(aggregates.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct List
    {
        const char *name;
        const char *order;
        const char *tag;
        const Reply &reply;
    };
    const List lists[] = {
        {"products", "server's key order", "server", products<Order::Server>()},
        {"products", "sorted keys", "sorted", products<Order::Sorted>()},
        {"people", "server's key order", "server", people<Order::Server>()},
        {"people", "sorted keys", "sorted", people<Order::Sorted>()},
    };
    std::printf("\n");
    for (const List &list : lists) {
        const std::string prefix = std::string(list.name) + "_" + list.tag + "_";
        const auto base = reporter.median(prefix + "simdjson");
        if (!base)
            continue;
        if (const auto nlohmann = reporter.median(prefix + "nlohmann"))
            std::printf("%s, %s: nlohmann path %.2f ms, %.2fx simdjson's parse and walk\n", list.name, list.order,
                        *nlohmann, *nlohmann / *base);
    }
    // The verdict, for the lists whose reader and simdjson benchmarks were chosen to run.
    for (const List &list : lists) {
        const std::string prefix = std::string(list.name) + "_" + list.tag + "_";
        if (!reporter.median(prefix + "simdjson") || !reporter.median(prefix + "reader"))
            continue;
        const bool ofProducts = std::strcmp(list.name, "products") == 0;
        const Paired p = ofProducts ? paired<Produto>(list.reply) : paired<Pessoas>(list.reply);
        std::printf("%-8s %-18s (%.1f MB, %d records): reader %6.2f ms = %.2fx simdjson's parse and walk (%.2f ms): %s %gx\n",
                    list.name, list.order, double(list.reply.body.size()) / (1024 * 1024), list.reply.records, p.readerMs,
                    p.ratio, p.simdjsonMs, p.ratio <= readerBudget ? "meets <=" : "SLOWER than", readerBudget);
    }
    benchmark::Shutdown();
    return 0;
}
